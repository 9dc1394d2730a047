#pragma once
// A SELECT statement assembled from its parts. The text is produced only by Build,
// which then tells the listener (the ad-hoc query reloads its statement from it and binds
// the criteria's values).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "data/Criteria.h"

namespace data {

class ISQLObj;
using ISQLObjPtr = std::shared_ptr<ISQLObj>;
using TSQLChangeEvent = std::function<void(ISQLObj* Sender)>;

class ISQLObj
{
public:
    virtual ~ISQLObj() = default;

    virtual QString GetSQL() const = 0;
    // "(c1) and (c2) and ..."; empty without conditions. The criteria's condition comes
    // last, with ":NAME" markers for its values.
    virtual QString GetWhere() const = 0;
    virtual bool GetDistinct() const = 0;
    virtual void SetDistinct(bool value) = 0;
    virtual QString GetFrom() const = 0;
    virtual void SetFrom(const QString& value) = 0;
    virtual QString GetGroupBy() const = 0;
    virtual void SetGroupBy(const QString& value) = 0;
    virtual QString GetHaving() const = 0;
    virtual void SetHaving(const QString& value) = 0;
    virtual QString GetOrderBy() const = 0;
    virtual void SetOrderBy(const QString& value) = 0;
    virtual QString GetFields() const = 0;
    virtual void SetFields(const QString& value) = 0;
    // The list itself: callers add, change and clear entries in place.
    virtual QStringList& GetConditions() = 0;
    virtual void SetConditions(QStringList conditions) = 0;
    virtual TSQLChangeEvent GetOnChange() const = 0;
    virtual void SetOnChange(TSQLChangeEvent handler) = 0;
    virtual int GetFirst() const = 0;
    virtual void SetFirst(int value) = 0;
    virtual int GetSkip() const = 0;
    virtual void SetSkip(int value) = 0;
    // Criteria whose condition joins the WHERE clause after the text conditions; none at
    // first. Their values are parameters whose generated names avoid the ":NAME" markers
    // of every other part of the statement.
    virtual ICriteriaPtr GetCriteria() const = 0;
    virtual void SetCriteria(const ICriteriaPtr& criteria) = 0;
    // The values for the criteria's markers in the text of the last Build.
    virtual const TBoundValues& GetParams() const = 0;
    virtual void Build() = 0;
};

class TSQL : public ISQLObj
{
public:
    // 0: "first n skip m"; 1: "top n", no skip; anything else: no row limit.
    explicit TSQL(int dialect);
    ~TSQL() override = default;

    QString GetSQL() const override;
    QString GetWhere() const override;
    bool GetDistinct() const override;
    void SetDistinct(bool value) override;
    QString GetFrom() const override;
    void SetFrom(const QString& value) override;
    QString GetGroupBy() const override;
    void SetGroupBy(const QString& value) override;
    QString GetHaving() const override;
    void SetHaving(const QString& value) override;
    QString GetOrderBy() const override;
    void SetOrderBy(const QString& value) override;
    QString GetFields() const override;
    void SetFields(const QString& value) override;
    QStringList& GetConditions() override;
    void SetConditions(QStringList conditions) override;
    TSQLChangeEvent GetOnChange() const override;
    void SetOnChange(TSQLChangeEvent handler) override;
    int GetFirst() const override;
    void SetFirst(int value) override;
    int GetSkip() const override;
    void SetSkip(int value) override;
    ICriteriaPtr GetCriteria() const override;
    void SetCriteria(const ICriteriaPtr& criteria) override;
    const TBoundValues& GetParams() const override;
    void Build() override;

private:
    TBoundSQL BoundWhere() const;

    const int m_dialect;
    QString m_sql;
    bool m_distinct = false;
    QString m_fields;
    QString m_from;
    QStringList m_conditions;
    QString m_groupBy;
    QString m_having;
    QString m_orderBy;
    TSQLChangeEvent m_onChange;
    int m_first = -1;
    int m_skip = 0;
    ICriteriaPtr m_criteria;
    TBoundValues m_params;
};

} // namespace data
