#pragma once
// Query filters built as trees of criterion objects instead of SQL text. Callers take
// restrictions from Restricoes(), put them and orderings into a list from
// CriteriaFactory(), and a table module renders the list as its WHERE condition and
// ORDER BY clause. Every object writes itself into JSON and is rebuilt by class name.
//
// A query gets its condition from GetBoundWhere: every value becomes a ":NAME" parameter
// and travels beside the text, so the same criteria give the same statement whatever the
// values. The texts with the values written as literals (ToSQL, GetCriteriaText) are for
// display and logs. Column names must be identifiers and operators one of the known ones,
// otherwise EArgumentoInvalido is raised; criteria read from JSON never carry SQL text.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/Exceptions.h"
#include "core/JSONSerializable.h"
#include "core/Variant.h"

namespace platform {
class TParams;
} // namespace platform

namespace data {

// Data types of criterion values: the one-byte field-type codes stored with the filters.
using TFieldTypeCode = uint8_t;
namespace ft {
constexpr TFieldTypeCode Unknown = 0;
constexpr TFieldTypeCode String = 1;
constexpr TFieldTypeCode SmallInt = 2;
constexpr TFieldTypeCode Integer = 3;
constexpr TFieldTypeCode Boolean = 5;
constexpr TFieldTypeCode Float = 6;
constexpr TFieldTypeCode BCD = 8;
constexpr TFieldTypeCode Date = 9;
constexpr TFieldTypeCode Time = 10;
constexpr TFieldTypeCode DateTime = 11;
constexpr TFieldTypeCode LargeInt = 25;
constexpr TFieldTypeCode Variant = 32; // the type comes from the value itself
constexpr TFieldTypeCode TimeStamp = 36;
constexpr TFieldTypeCode FMTBcd = 37;
} // namespace ft

// A "ClassName" in a JSON criterion that names no known class.
class EClassNotFound : public core::EStreamError
{
public:
    using EStreamError::EStreamError;
};

class ICritValue;
class ICriterion;
class IJuncao;
class IOrder;
class ICriteria;
using ICritValuePtr = std::shared_ptr<ICritValue>;
using ICriterionPtr = std::shared_ptr<ICriterion>;
using IJuncaoPtr = std::shared_ptr<IJuncao>;
using IOrderPtr = std::shared_ptr<IOrder>;
using ICriteriaPtr = std::shared_ptr<ICriteria>;
using TCritValues = QList<ICritValuePtr>;

// ---- bound values ---------------------------------------------------------------------

// A value for the ":NAME" marker of a rendered condition (the name without the colon).
struct TBoundValue
{
    QString name;
    core::Variant value;
};
using TBoundValues = QList<TBoundValue>;

// A condition with ":NAME" markers and the values that go with them, in marker order.
struct TBoundSQL
{
    QString text;
    TBoundValues values;

    // See BindValues.
    void BindTo(platform::TParams& params) const;
};

// Gives each value to the parameter of its name; a name the query lacks raises
// EDatabaseError "Parameter '%s' not found".
void BindValues(const TBoundValues& values, platform::TParams& params);

// Collects the values of criteria while they render. Names are made of kPrefix and a
// number (CRIT_1, CRIT_2 ...), skipping the reserved ones: the ":NAME" markers of the
// statement's own texts. Names compare without regard to case, as parameters do.
class TSQLParamBinder
{
public:
    static const QString kPrefix;

    explicit TSQLParamBinder(const QStringList& reserved = {});

    // Keeps the value under the next free name and returns its marker (":CRIT_1").
    QString Add(const core::Variant& value);
    // Reserves the ":NAME" markers of program-written SQL that a criterion carries.
    void NoteSQL(const QString& sql);
    // A name of such SQL had already been given to a value: render again with Reserved().
    bool Clashed() const { return m_clash; }
    const TBoundValues& Values() const { return m_values; }
    const QStringList& Reserved() const { return m_reserved; }

private:
    bool IsReserved(const QString& name) const;
    bool IsGiven(const QString& name) const;

    QStringList m_reserved;
    TBoundValues m_values;
    int m_next = 1;
    bool m_clash = false;
};

// The names of the ":NAME" markers in these SQL texts, each once.
QStringList ParamNamesIn(const QStringList& texts);

// ---- interfaces ---------------------------------------------------------------------

class ICritValue
{
public:
    virtual ~ICritValue() = default;
    virtual TFieldTypeCode GetDataType() const = 0;
    virtual core::Variant GetValue() const = 0;
    virtual void SetDataType(TFieldTypeCode type) = 0;
    virtual void SetValue(const core::Variant& value) = 0;
    // The value as an SQL literal.
    virtual QString ToSQL() const = 0;
    // The value as it is bound to a parameter: converted to the data type, with the
    // literal's precision (dates to the day, times and date-times to the second; BCD
    // with four decimals, other numbers as doubles). Texts stay texts; flags are "T"/"F".
    virtual core::Variant GetBoundValue() const = 0;
    // The marker for the value in a condition, with a cast to the value's own type where
    // the database would otherwise convert it to the column's type (rounding a fraction
    // against an integer column, for one). Depends on the data type only (for ft::Variant
    // on the value's type), never on the value, so the statement's text stays the same.
    virtual QString BoundMarker(const QString& marker) const = 0;
};

class ICriterion
{
public:
    virtual ~ICriterion() = default;
    // Values written as literals, for display. Empty when the criterion restricts nothing
    // (an empty junction, for one).
    virtual QString ToSQL() const = 0;
    // Values as parameter markers, the values going into the binder.
    virtual QString ToSQL(TSQLParamBinder& binder) const = 0;
};

class IJuncao : public virtual ICriterion
{
public:
    // Appends and returns the same junction, for chaining.
    virtual IJuncaoPtr Add(const ICriterionPtr& criterion) = 0;
    virtual QString GetOperator() const = 0;
};

class IOrder
{
public:
    virtual ~IOrder() = default;
    virtual QString ToString() const = 0;
    // Set the direction and return the same ordering.
    virtual IOrderPtr Asc() = 0;
    virtual IOrderPtr Desc() = 0;
};

class ICriteria
{
public:
    virtual ~ICriteria() = default;
    virtual void Clear() = 0;
    // EArgumentoInvalido "Criterion é requerido" for a null criterion.
    virtual ICriteriaPtr Add(const ICriterionPtr& criterion) = 0;
    virtual void AddOrder(const IOrderPtr& order) = 0;
    // The members' texts joined by " and "; members that render empty are left out.
    // Values written as literals, for display and logs.
    virtual QString GetCriteriaText() const = 0;
    virtual QString GetWhere() const = 0;
    // The same condition for a query: every value a ":NAME" parameter. `otherSQL` holds
    // the statement's other texts, whose markers the generated names avoid.
    virtual TBoundSQL GetBoundWhere(const QStringList& otherSQL = {}) const = 0;
    virtual QString GetOrderBy() const = 0;
    virtual int32_t GetMaxRes() const = 0;
    virtual void SetMaxRes(int32_t value) = 0;
    virtual int32_t GetSkipCount() const = 0;
    virtual void SetSkipCount(int32_t value) = 0;
    virtual QString GetCustomParams() const = 0;
    virtual void SetCustomParams(const QString& value) = 0;
};

// ---- values -------------------------------------------------------------------------

class TCritValue : public core::TJSONSerializable, public ICritValue
{
public:
    TCritValue() = default;
    TCritValue(TFieldTypeCode dataType, const core::Variant& value);

    TFieldTypeCode GetDataType() const override;
    core::Variant GetValue() const override;
    void SetDataType(TFieldTypeCode type) override;
    void SetValue(const core::Variant& value) override;
    QString ToSQL() const override;
    core::Variant GetBoundValue() const override;
    QString BoundMarker(const QString& marker) const override;

    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

private:
    TFieldTypeCode m_dataType = ft::Unknown;
    core::Variant m_value;
};

// ---- criteria -----------------------------------------------------------------------

class TCriterion : public core::TJSONSerializable, public virtual ICriterion
{
public:
    virtual QString ClassName() const = 0;
    QString ToSQL() const final;
    QString ToSQL(TSQLParamBinder& binder) const final;
    void ToJSON(QJsonObject& json) override; // writes "ClassName"

protected:
    // One text for both forms: values as literals without a binder, as markers with one.
    virtual QString Render(TSQLParamBinder* binder) const = 0;
};

class TSimpleExpression : public TCriterion
{
public:
    TSimpleExpression() = default;
    // Operators: "=", ">", "<", "<=", ">=", "<>" and "like".
    TSimpleExpression(const QString& propName, const QString& oper, const ICritValuePtr& value);

    QString ClassName() const override { return QStringLiteral("TSimpleExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    QString m_propName;
    QString m_oper;
    ICritValuePtr m_value;
};

class TPropertyExpression : public TCriterion
{
public:
    TPropertyExpression() = default;
    // Operators: "=", ">", "<", "<=", ">=" and "<>".
    TPropertyExpression(const QString& propName, const QString& oper, const QString& otherPropName);

    QString ClassName() const override { return QStringLiteral("TPropertyExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    QString m_propName;
    QString m_oper;
    QString m_otherPropName;
};

class TBetweenExpression : public TCriterion
{
public:
    TBetweenExpression() = default;
    TBetweenExpression(const QString& propName, const ICritValuePtr& lowValue, const ICritValuePtr& highValue);

    QString ClassName() const override { return QStringLiteral("TBetweenExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    QString m_propName;
    ICritValuePtr m_lowValue;
    ICritValuePtr m_highValue;
};

class TInExpression : public TCriterion
{
public:
    TInExpression() = default;
    TInExpression(const QString& propName, const TCritValues& values);

    QString ClassName() const override { return QStringLiteral("TInExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    QString m_propName;
    TCritValues m_values;
};

class TNullExpression : public TCriterion
{
public:
    TNullExpression() = default;
    explicit TNullExpression(const QString& propName);

    QString ClassName() const override { return QStringLiteral("TNullExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

    QString m_propName;
};

class TNotNullExpression : public TNullExpression
{
public:
    using TNullExpression::TNullExpression;

    QString ClassName() const override { return QStringLiteral("TNotNullExpression"); }

protected:
    QString Render(TSQLParamBinder* binder) const override;
};

class TLogicalExpression : public TCriterion
{
public:
    TLogicalExpression() = default;
    // Operators: "and" and "or".
    TLogicalExpression(const ICriterionPtr& left, const QString& oper, const ICriterionPtr& right);

    QString ClassName() const override { return QStringLiteral("TLogicalExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    ICriterionPtr m_left;
    QString m_oper;
    ICriterionPtr m_right;
};

class TNotExpression : public TCriterion
{
public:
    TNotExpression() = default;
    explicit TNotExpression(const ICriterionPtr& criterion);

    QString ClassName() const override { return QStringLiteral("TNotExpression"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    ICriterionPtr m_criterion;
};

// A condition written in SQL by the program. Each "?" outside quoted text and comments
// is a parameter: it is replaced, in order, by the next value (its literal, or its marker
// when bound). A "?" without a value raises EArgumentoInvalido; values left over are
// ignored. SQL text never travels as JSON: writing one raises EOperacaoInvalida and
// reading one EArgumentoInvalido, both "Critério com SQL não é aceito em JSON".
class TSQLCriterion : public TCriterion
{
public:
    TSQLCriterion() = default;
    TSQLCriterion(const QString& sql, const TCritValues& values);

    QString ClassName() const override { return QStringLiteral("TSQLCriterion"); }
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    QString m_sql;
    TCritValues m_values;
};

class TJuncao : public TCriterion, public IJuncao, public std::enable_shared_from_this<TJuncao>
{
public:
    // Operators: "and" and "or".
    explicit TJuncao(const QString& oper);

    QString ClassName() const override { return QStringLiteral("TJuncao"); }
    IJuncaoPtr Add(const ICriterionPtr& criterion) override;
    QString GetOperator() const override;
    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

protected:
    QString Render(TSQLParamBinder* binder) const override;

private:
    QString m_oper;
    QList<ICriterionPtr> m_criteria;
};

class TConjuncao : public TJuncao
{
public:
    TConjuncao();
    QString ClassName() const override { return QStringLiteral("TConjuncao"); }
};

class TDisjuncao : public TJuncao
{
public:
    TDisjuncao();
    QString ClassName() const override { return QStringLiteral("TDisjuncao"); }
};

// ---- orderings and the criteria list -------------------------------------------------

class TOrder : public core::TJSONSerializable, public IOrder, public std::enable_shared_from_this<TOrder>
{
public:
    TOrder() = default;
    TOrder(const QString& propName, bool ascending);

    QString ToString() const override; // "nome asc" / "nome desc"
    IOrderPtr Asc() override;
    IOrderPtr Desc() override;

    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

private:
    QString m_propName;
    bool m_ascending = true;
};

class TCriteria : public core::TJSONSerializable, public ICriteria, public std::enable_shared_from_this<TCriteria>
{
public:
    TCriteria() = default;

    void Clear() override;
    ICriteriaPtr Add(const ICriterionPtr& criterion) override;
    void AddOrder(const IOrderPtr& order) override;
    QString GetCriteriaText() const override;
    QString GetWhere() const override;
    TBoundSQL GetBoundWhere(const QStringList& otherSQL = {}) const override;
    QString GetOrderBy() const override;
    int32_t GetMaxRes() const override;
    void SetMaxRes(int32_t value) override;
    int32_t GetSkipCount() const override;
    void SetSkipCount(int32_t value) override;
    QString GetCustomParams() const override;
    void SetCustomParams(const QString& value) override;

    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

private:
    QList<ICriterionPtr> m_criteria;
    QList<IOrderPtr> m_orders;
    int32_t m_maxRes = -1; // no limit
    int32_t m_skipCount = 0;
    QString m_customParams;
};

class TCriterionFactory
{
public:
    TCriterionFactory() = delete;
    // The criterion class named by "ClassName", read from the object. EClassNotFound
    // "Class %s not found" for an unknown name; EArgumentoInvalido for a known class
    // that is not a criterion.
    static ICriterionPtr CreateFromJSON(const QJsonObject& json);
};

// ---- factories ----------------------------------------------------------------------

class IRestricoesFactory
{
public:
    virtual ~IRestricoesFactory() = default;
    // "=", ">", "<", "<=", ">=" or "<>"; any other: EArgumentoInvalido
    // "Operador não suportado: %s".
    virtual ICriterionPtr Comparar(const QString& propName, const QString& oper, const core::Variant& value,
                                   TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr CompararPropriedades(const QString& propName, const QString& oper,
                                               const QString& otherPropName) = 0;
    virtual ICriterionPtr E(const ICriterionPtr& left, const ICriterionPtr& right) = 0;
    // A date bound with the type ft::Variant compares dates only (type ft::Date).
    virtual ICriterionPtr Entre(const QString& propName, const core::Variant& low, const core::Variant& high,
                                TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr Igual(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr IgualPropriedade(const QString& propName, const QString& otherPropName) = 0;
    virtual ICriterionPtr MaiorOuIgual(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr MaiorOuIgualPropriedade(const QString& propName, const QString& otherPropName) = 0;
    virtual ICriterionPtr Maior(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr MaiorPropriedade(const QString& propName, const QString& otherPropName) = 0;
    // A variant array gives one value per element, any other variant one value.
    virtual ICriterionPtr Em(const QString& propName, const core::Variant& values, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr NaoNulo(const QString& propName) = 0;
    virtual ICriterionPtr Nulo(const QString& propName) = 0;
    virtual ICriterionPtr MenorOuIgual(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr MenorOuIgualPropriedade(const QString& propName, const QString& otherPropName) = 0;
    // "like"; a text without "%" becomes a starts-with match.
    virtual ICriterionPtr Como(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr Menor(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr MenorPropriedade(const QString& propName, const QString& otherPropName) = 0;
    virtual ICriterionPtr Diferente(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) = 0;
    virtual ICriterionPtr DiferentePropriedade(const QString& propName, const QString& otherPropName) = 0;
    virtual ICriterionPtr Nao(const ICriterionPtr& criterion) = 0;
    virtual ICriterionPtr Ou(const ICriterionPtr& left, const ICriterionPtr& right) = 0;
    // The values as in Em, bound to the "?" of the text. Only for SQL written by the
    // program: such a criterion cannot be stored as JSON.
    virtual ICriterionPtr Sql(const QString& sql, const core::Variant& values, TFieldTypeCode dataType) = 0;
    virtual IJuncaoPtr Conjuncao() = 0;
    virtual IJuncaoPtr Disjuncao() = 0;
    virtual IOrderPtr Ordem(const QString& propName) = 0; // ascending
};
using IRestricoesFactoryPtr = std::shared_ptr<IRestricoesFactory>;

class IOrdensFactory
{
public:
    virtual ~IOrdensFactory() = default;
    virtual IOrderPtr Asc(const QString& propName) = 0;
    virtual IOrderPtr Desc(const QString& propName) = 0;
};
using IOrdensFactoryPtr = std::shared_ptr<IOrdensFactory>;

class ICriteriaFactory
{
public:
    virtual ~ICriteriaFactory() = default;
    virtual ICriteriaPtr NovaCriteria() = 0;
    virtual ICriteriaPtr CriteriaFromJSON(const QJsonObject& json) = 0;
};
using ICriteriaFactoryPtr = std::shared_ptr<ICriteriaFactory>;

class TRestricoesFactory : public IRestricoesFactory
{
public:
    ICriterionPtr Comparar(const QString& propName, const QString& oper, const core::Variant& value,
                           TFieldTypeCode dataType) override;
    ICriterionPtr CompararPropriedades(const QString& propName, const QString& oper,
                                       const QString& otherPropName) override;
    ICriterionPtr E(const ICriterionPtr& left, const ICriterionPtr& right) override;
    ICriterionPtr Entre(const QString& propName, const core::Variant& low, const core::Variant& high,
                        TFieldTypeCode dataType) override;
    ICriterionPtr Igual(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr IgualPropriedade(const QString& propName, const QString& otherPropName) override;
    ICriterionPtr MaiorOuIgual(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr MaiorOuIgualPropriedade(const QString& propName, const QString& otherPropName) override;
    ICriterionPtr Maior(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr MaiorPropriedade(const QString& propName, const QString& otherPropName) override;
    ICriterionPtr Em(const QString& propName, const core::Variant& values, TFieldTypeCode dataType) override;
    ICriterionPtr NaoNulo(const QString& propName) override;
    ICriterionPtr Nulo(const QString& propName) override;
    ICriterionPtr MenorOuIgual(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr MenorOuIgualPropriedade(const QString& propName, const QString& otherPropName) override;
    ICriterionPtr Como(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr Menor(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr MenorPropriedade(const QString& propName, const QString& otherPropName) override;
    ICriterionPtr Diferente(const QString& propName, const core::Variant& value, TFieldTypeCode dataType) override;
    ICriterionPtr DiferentePropriedade(const QString& propName, const QString& otherPropName) override;
    ICriterionPtr Nao(const ICriterionPtr& criterion) override;
    ICriterionPtr Ou(const ICriterionPtr& left, const ICriterionPtr& right) override;
    ICriterionPtr Sql(const QString& sql, const core::Variant& values, TFieldTypeCode dataType) override;
    IJuncaoPtr Conjuncao() override;
    IJuncaoPtr Disjuncao() override;
    IOrderPtr Ordem(const QString& propName) override;
};

class TOrdensFactory : public IOrdensFactory
{
public:
    IOrderPtr Asc(const QString& propName) override;
    IOrderPtr Desc(const QString& propName) override;
};

class TCriteriaFactory : public ICriteriaFactory
{
public:
    ICriteriaPtr NovaCriteria() override;
    ICriteriaPtr CriteriaFromJSON(const QJsonObject& json) override;
};

// The process-wide factories. They hold no state; each is made on first use.
const IRestricoesFactoryPtr& Restricoes();
const IOrdensFactoryPtr& Ordens();
const ICriteriaFactoryPtr& CriteriaFactory();

} // namespace data
