#pragma once
// A list of strings joined by one separator character, the usual way to build SQL
// "IN" lists. Unsorted; duplicates are kept.
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>

namespace core {

class IConjuntoStrings
{
public:
    virtual ~IConjuntoStrings() = default;

    virtual QString GetItem(int index) const = 0; // EListError outside 0..Count-1
    virtual void SetItem(int index, const QString& text) = 0;
    virtual int Count() const = 0;
    virtual void Clear() = 0;
    virtual int Add(const QString& text) = 0; // index of the new item
    virtual void AddStrings(const QStringList& strings) = 0;
    // Items joined by the separator, each in single quotes when quoted is set.
    virtual QString GetText(bool quoted) const = 0;
};

class TConjuntoStrings : public IConjuntoStrings
{
public:
    explicit TConjuntoStrings(QChar separator);
    static std::shared_ptr<IConjuntoStrings> Create(QChar separator = u',');

    QString GetItem(int index) const override;
    void SetItem(int index, const QString& text) override;
    int Count() const override;
    void Clear() override;
    int Add(const QString& text) override;
    void AddStrings(const QStringList& strings) override;
    QString GetText(bool quoted) const override;

private:
    void checkIndex(int index) const;
    QStringList m_items;
    QChar m_separator;
};

} // namespace core
