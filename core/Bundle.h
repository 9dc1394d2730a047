#pragma once
// The parameter bundle: a thread-safe bag of name=value text with typed getters and
// setters, and the configuration that adds live views of one dotted section.
#include <QMutex>
#include <QString>
#include <memory>

#include "core/Variant.h"
#include "core/ZvStringList.h"

class QIODevice;

namespace core {

class IBundle;
using IBundlePtr = std::shared_ptr<IBundle>;
class IConfiguration;
using IConfigurationPtr = std::shared_ptr<IConfiguration>;

class IXMLPersistent
{
public:
    virtual ~IXMLPersistent() = default;
    // Single-line XML text: declaration, root element named after the class, one child
    // element per line.
    virtual void SaveToXML(QString& xml) = 0;
    virtual void LoadFromXML(const QString& xml) = 0;
};

class ICloneable
{
public:
    virtual ~ICloneable() = default;
    virtual IBundlePtr Clone() = 0;
};

class IBundle
{
public:
    virtual ~IBundle() = default;

    virtual int GetInteger(const QString& name) = 0;
    virtual int GetIntegerDef(const QString& name, int def) = 0;
    virtual double GetFloat(const QString& name) = 0;
    virtual double GetFloatDef(const QString& name, double def) = 0;
    virtual bool GetBoolean(const QString& name) = 0;
    virtual bool GetBooleanDef(const QString& name, bool def) = 0;
    virtual QString GetString(const QString& name) = 0;
    virtual QString GetStringDef(const QString& name, const QString& def) = 0;
    virtual Variant GetVariant(const QString& name) = 0;
    virtual int GetIntegerDef2(const QString& name, int def) = 0;
    virtual double GetFloatDef2(const QString& name, double def) = 0;
    virtual QString GetStringDef2(const QString& name, const QString& def) = 0;
    virtual void SetInteger(const QString& name, int value) = 0;
    virtual void SetFloat(const QString& name, double value) = 0;
    virtual void SetBoolean(const QString& name, bool value) = 0;
    virtual void SetString(const QString& name, const QString& value) = 0;
    virtual void SetVariant(const QString& name, const Variant& value) = 0;
    virtual void Remove(const QString& name) = 0;
    virtual void Clear() = 0;
    virtual void LoadFromFile(const QString& fileName) = 0;
    virtual void SaveToFile(const QString& fileName) = 0;
    virtual void LoadFromStream(QIODevice& stream) = 0;
    virtual void SaveToStream(QIODevice& stream) = 0;
    virtual void SetText(const QString& text) = 0;
    virtual QString GetText() = 0;
    virtual int Count() = 0;
    virtual bool Contains(const QString& name) = 0;
    virtual QString GetName(int index) = 0;
    virtual void Assign(const IBundlePtr& source) = 0;
    virtual void Merge(const IBundlePtr& source) = 0;
};

class IConfiguration : public virtual IBundle
{
public:
    virtual IBundlePtr Clone() = 0;
    virtual IConfigurationPtr Subset(const QString& prefix) = 0;
};

// A plain bundle offers IBundle, IXMLPersistent and ICloneable, not IConfiguration.
class TBundle : public virtual IBundle, public IXMLPersistent, public ICloneable,
                public std::enable_shared_from_this<TBundle>
{
public:
    TBundle() = default;
    ~TBundle() override = default;

    static std::shared_ptr<TBundle> Create();
    // Empty when the file does not exist.
    static std::shared_ptr<TBundle> CreateFromFile(const QString& fileName);

    int GetInteger(const QString& name) override;
    int GetIntegerDef(const QString& name, int def) override;
    double GetFloat(const QString& name) override;
    double GetFloatDef(const QString& name, double def) override;
    bool GetBoolean(const QString& name) override;
    bool GetBooleanDef(const QString& name, bool def) override;
    QString GetString(const QString& name) override;
    QString GetStringDef(const QString& name, const QString& def) override;
    Variant GetVariant(const QString& name) override;
    int GetIntegerDef2(const QString& name, int def) override;
    double GetFloatDef2(const QString& name, double def) override;
    QString GetStringDef2(const QString& name, const QString& def) override;
    void SetInteger(const QString& name, int value) override;
    void SetFloat(const QString& name, double value) override;
    void SetBoolean(const QString& name, bool value) override;
    void SetString(const QString& name, const QString& value) override;
    void SetVariant(const QString& name, const Variant& value) override;
    void Remove(const QString& name) override;
    void Clear() override;
    void LoadFromFile(const QString& fileName) override;
    void SaveToFile(const QString& fileName) override;
    void LoadFromStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream) override;
    void SetText(const QString& text) override;
    QString GetText() override;
    int Count() override;
    bool Contains(const QString& name) override;
    QString GetName(int index) override;
    void Assign(const IBundlePtr& source) override;
    void Merge(const IBundlePtr& source) override;

    IBundlePtr Clone() override;

    void SaveToXML(QString& xml) override;
    void LoadFromXML(const QString& xml) override;

    // The owned list itself, for owners that walk or edit the lines directly while no
    // other thread uses the bundle.
    TzvStringList& GetStrings() { return m_lines; }

protected:
    virtual QString ClassName() const { return QStringLiteral("TBundle"); }
    QRecursiveMutex& Lock() const { return m_lock; }

private:
    TzvStringList m_lines;
    mutable QRecursiveMutex m_lock;
};

class TConfiguration : public TBundle, public IConfiguration
{
public:
    IBundlePtr Clone() override { return TBundle::Clone(); }
    IConfigurationPtr Subset(const QString& prefix) override;

    static std::shared_ptr<TConfiguration> Create();
    static std::shared_ptr<TConfiguration> CreateFromFile(const QString& fileName);

protected:
    QString ClassName() const override { return QStringLiteral("TConfiguration"); }
};

// A live view of the parent's keys under "prefix.": reads and writes go to the parent,
// nothing is cached, the view keeps its parent alive.
class TSubsetConfiguration : public TConfiguration
{
public:
    TSubsetConfiguration(IConfigurationPtr parent, const QString& prefix);
    static std::shared_ptr<TSubsetConfiguration> Create(IConfigurationPtr parent, const QString& prefix);

    // ... overrides of every operation that the view forwards to its parent.
    // (declared in full by the implementation)
};

} // namespace core
