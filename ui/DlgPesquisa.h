#pragma once
// The base of the record-search dialogs: the operator picks a field, types a text,
// searches, orders the result by a column title and confirms a row. Descendants give the
// field items (cboCampo) and fill the parts of Query1 for the chosen field; this base
// gives the layout, the keys, the record count (when the operator asks for it), the
// ordering, the saved column layout and the remembered last search. The caller shows the
// dialog modally and, on mrOk, reads the current row of Query1. The result is read a page
// at a time as the grid scrolls.
//
// The typed text never goes into the SQL: descendants write conditions with parameters
// (BuildQuery gives the usual one, ":TEXTO") and the base binds their values after every
// rebuild of the statement, in the count query too.
#include <QHash>
#include <QString>
#include <exception>
#include <memory>

#include "core/Variant.h"
#include "ui/DlgGeneric.h"
#include "data/BizObj.h"
#include "platform/Database.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QStatusBar;
class QToolButton;

namespace ui {

class TzvButton;
class TzvDBGrid;
class TzvEdit;

class TfrmDlgPesquisa : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

    // Declared first: the transaction and the queries below use it until they are gone.
    std::shared_ptr<platform::TIBDatabase> m_database;

public:
    // The queries run on the global connection's database, in a read-only transaction of
    // the dialog's own (rolled back when the dialog goes).
    explicit TfrmDlgPesquisa(QWidget* parent = nullptr);
    ~TfrmDlgPesquisa() override;

    QLabel* Label7;
    QComboBox* cboCampo;
    QLabel* Label8;
    TzvEdit* edtWhat;
    TzvButton* btnPesquisar;
    QCheckBox* chkContarRegistros;
    QWidget* DBNavigator1;
    QToolButton* nbFirst;
    QToolButton* nbPrior;
    QToolButton* nbNext;
    QToolButton* nbLast;
    TzvDBGrid* DBGrid1;
    QStatusBar* StatusBar1;

    platform::TIBTransaction IBTransaction1;
    data::TzvIBQuery Query1; // the result
    data::TzvIBQuery Query2; // the record count

    // The name of the parameter BuildQuery writes for the search text.
    static const QString kTextParam;

    // A field name, optionally followed by " DESC"; empty until a title is clicked.
    QString CurrentOrder() const { return m_order; }
    // Sets one of the three panels (0 progress, 1 record count, 2 order), or all of them
    // for -1; the status bar is repainted at once.
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    // "Pesquisas." + the form's name from its fourth character.
    QString GetSettingsKey() const;
    // The column layout file: the form's name without its first six characters, plus
    // ".col", in the program folder.
    QString ColumnLayoutFile() const;

    // The operator's text as the value of a LIKE pattern: "%" stays the wildcard, "_" and
    // "\" match themselves (BuildQuery's condition escapes with "\"), and a text without
    // "%" matches the values that start with it.
    static QString LikePattern(const QString& text);

    // Closing, with any result, remembers the search.
    void done(int result) override;

protected:
    // A read-only field under the grid that shows the current row, in `area` below its
    // caption (the caption takes the area's first 17 pixels).
    TzvEdit* CampoDoRegistro(const char* nome, const QRect& area);

    // The steps of a search; descendants override them.
    // Checks the search text; raising platform::EAbort cancels the search silently.
    virtual void ValidateSearch() {}
    // Fills the parts of Query1 (select list, from clause, conditions) for the chosen
    // field and the text. Values go in through parameters (BuildQuery, SetSearchParam).
    virtual void BuildSearchSQL() {}
    // The field to order by for a grid column: the column's field in Query1; empty when
    // the query has no such field, and then the title click does nothing.
    virtual QString GetOrderFieldName(int column);
    // Called whenever the chosen field changes.
    virtual void SearchFieldChanged() {}
    // Ascending on the first click of a column, then descending, alternating.
    virtual void ToggleOrderBy(int column);
    virtual void UpdateDefaultButtons();
    virtual void ExecuteSearch();
    virtual void LoadSearchSettings();
    virtual void SaveSearchSettings();

    // The condition "<field> LIKE :TEXTO ESCAPE '\'", with :TEXTO bound to the text's
    // LikePattern. `field` is the descendant's own column or expression, never typed text.
    QString BuildQuery(const QString& field, const QString& text);
    // The value of a ":NAME" marker of Query1's parts, bound at every rebuild.
    void SetSearchParam(const QString& name, const core::Variant& value);

    // Handlers.
    void AfterConstruction() override; // loads the column layout once the form has its name
    void FormShow();
    // F2 to F8 choose the field items 0 to 6. Replaces the base dialog's keys: Enter is
    // never turned into Tab here and Ctrl+Enter means nothing.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void btnPesquisarClick();
    void btnOkClick();
    void DBGrid1TitleClick(int column);
    void Query1BeforeOpen();
    void Query1AfterOpen();
    void Query1AfterClose();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetDefaultButton(TzvButton* button);
    void OpenQuery1();
    void CloseQuery1();
    void BindParams(data::TzvIBQuery& query) const;
    void UpdateNavigator();
    void Navigate(void (platform::TDataSet::*move)());
    void ShowQueryError(const std::exception& error);
    bool HasRows() const;

    QString m_order;
    QHash<QString, core::Variant> m_params; // by upper-case name
    bool m_layoutLoaded = false;
    QLabel* m_panels[3];
};

} // namespace ui
