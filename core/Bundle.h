#pragma once
// The parameter bundle: a thread-safe bag of name=value text with typed getters and
// setters, and the configuration that adds live views of one dotted section.
#include <QList>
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

// The IBundle operations on entries: the bundle declares them over its own lines, the
// subset view again over its parent's. One list serves both, so an operation added here
// must be given to the view as well (the view does not link without it) rather than
// silently working on the view's own lines, which are always empty.
#define PDV_BUNDLE_ENTRY_OPERATIONS                                           \
    int GetInteger(const QString& name) override;                             \
    int GetIntegerDef(const QString& name, int def) override;                 \
    double GetFloat(const QString& name) override;                            \
    double GetFloatDef(const QString& name, double def) override;             \
    bool GetBoolean(const QString& name) override;                            \
    bool GetBooleanDef(const QString& name, bool def) override;               \
    QString GetString(const QString& name) override;                          \
    QString GetStringDef(const QString& name, const QString& def) override;   \
    Variant GetVariant(const QString& name) override;                         \
    int GetIntegerDef2(const QString& name, int def) override;                \
    double GetFloatDef2(const QString& name, double def) override;            \
    QString GetStringDef2(const QString& name, const QString& def) override;  \
    void SetInteger(const QString& name, int value) override;                 \
    void SetFloat(const QString& name, double value) override;                \
    void SetBoolean(const QString& name, bool value) override;                \
    void SetString(const QString& name, const QString& value) override;       \
    void SetVariant(const QString& name, const Variant& value) override;      \
    void Remove(const QString& name) override;                                \
    void Clear() override;                                                    \
    void LoadFromFile(const QString& fileName) override;                      \
    void SaveToFile(const QString& fileName) override;                        \
    void LoadFromStream(QIODevice& stream) override;                          \
    void SaveToStream(QIODevice& stream) override;                            \
    QString GetText() override;                                               \
    int Count() override;                                                     \
    bool Contains(const QString& name) override;                              \
    QString GetName(int index) override;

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

    PDV_BUNDLE_ENTRY_OPERATIONS
    void SetText(const QString& text) override;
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

    // One entry as the bundle sees it: the trimmed name and a value (trimmed when read
    // from the lines, as given when it is to be written).
    struct Entry
    {
        QString name;
        QString value;
    };
    using Entries = QList<Entry>;

    // The primitives a subset view reaches its parent through; each one is atomic
    // (taken under the lock of the bundle that finally holds the lines).
    // Every line's trimmed name and trimmed value, in order (nameless lines included).
    virtual Entries Snapshot();
    // Sets each entry with a non-empty name (added or overwritten in place).
    virtual void SetEntries(const Entries& entries);
    // Deletes every line whose name begins with the prefix, ignoring case.
    virtual void RemovePrefixed(const QString& prefix);

    // Entries of the lines of a text split at CR, LF or CR LF: the trimmed name and the
    // text after the first "=" unchanged; lines without a name are left out.
    static Entries NamedLinesOf(const QStringList& lines);

private:
    friend class TSubsetConfiguration;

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
//
// Case is ignored throughout: a parent line belongs to the view when its name begins
// with "prefix." in any case (Count, GetName, Clear and the copies agree with the
// parent's own lookup, which ignores case). Loading a file or stream into a view sets
// its named lines under the prefix and ignores lines without a name; nothing is
// cleared first. Variants and the XML pair work on the view's entries too.
class TSubsetConfiguration : public TConfiguration
{
public:
    TSubsetConfiguration(IConfigurationPtr parent, const QString& prefix);
    static std::shared_ptr<TSubsetConfiguration> Create(IConfigurationPtr parent, const QString& prefix);

    const QString& Prefix() const { return m_prefix; }
    const IConfigurationPtr& Parent() const { return m_parent; }

    // On the parent's lines under the prefix.
    PDV_BUNDLE_ENTRY_OPERATIONS
    void LoadFromXML(const QString& xml) override;
    // SetText, Assign, Merge, Clone, Subset and SaveToXML are the bundle's own, which
    // reach the parent through the primitives below and the overrides above.

protected:
    QString ClassName() const override { return QStringLiteral("TSubsetConfiguration"); }

    Entries Snapshot() override;
    void SetEntries(const Entries& entries) override;
    void RemovePrefixed(const QString& prefix) override;

private:
    QString FullKey(const QString& name) const;
    // A detached TConfiguration holding the view's entries under their short names.
    std::shared_ptr<TConfiguration> Copy();

    IConfigurationPtr m_parent;
    TBundle* m_parentBundle = nullptr; // the parent as a bundle, when it is one
    QString m_prefix;
    QChar m_separator = u'.';
};

#undef PDV_BUNDLE_ENTRY_OPERATIONS

} // namespace core
