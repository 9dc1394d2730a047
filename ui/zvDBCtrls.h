#pragma once
// The data-aware controls: a grid over a dataset that hands out its mouse events, and a
// combo box that shows descriptions while it stores codes in a field.
//
// Both are views over a platform::TDataSet (their DataSource). The dataset must outlive
// the control or be taken away from it first (SetDataSource(nullptr)).
#include <QComboBox>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>

#include "ui/DataSetModel.h"

namespace platform {
class TDataSet;
class TField;
enum class TDataEvent;
} // namespace platform

namespace ui {

// The shift state of a mouse event: the modifier keys and the mouse buttons held down.
struct TShiftState
{
    Qt::KeyboardModifiers Keys;
    Qt::MouseButtons Buttons;
};

class TzvDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TzvDBGrid(QWidget* parent = nullptr);
    ~TzvDBGrid() override;

    platform::TDataSet* DataSource() const { return m_model->DataSet(); }
    void SetDataSource(platform::TDataSet* dataSet);
    TDataSetModel* Model() const { return m_model; }

    // Without editing the cells are read-only.
    bool ReadOnly() const { return m_model->ReadOnly(); }
    void SetReadOnly(bool value);

    // The columns as shown, with their current widths. Setting a list declares the
    // columns (an empty list goes back to one column per field).
    QList<TDBGridColumn> Columns() const;
    void SetColumns(const QList<TDBGridColumn>& columns);
    QString ColumnTitle(int column) const { return m_model->ColumnTitle(column); }
    QString ColumnFieldName(int column) const { return m_model->ColumnFieldName(column); }

    // The column layout file: each column's field, title and width, in order. Saving
    // raises core::EFileError when the file cannot be written; loading gives false, and
    // changes nothing, when the file is missing or unreadable.
    void SaveColumnsToFile(const QString& path) const;
    bool LoadColumnsFromFile(const QString& path);

    // Fired after the grid's own handling; x and y are relative to the grid.
    std::function<void(TzvDBGrid* sender, Qt::MouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TzvDBGrid* sender, TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TzvDBGrid* sender, Qt::MouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
    // A click on a column title; a double click anywhere in the grid.
    std::function<void(TzvDBGrid* sender, int column)> OnTitleClick;
    std::function<void(TzvDBGrid* sender)> OnDblClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void ShowCurrentRecord();
    void ApplyWidths();
    int DefaultWidth(int column) const; // 0 when the column has no field
    QPoint GridPos(const QMouseEvent* event) const;

    TDataSetModel* m_model;
    QHash<QString, int> m_widths; // widths the operator gave, by field name
    bool m_syncing = false;
};

// The combo box styles: the two editable ones let the operator type.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TzvDbValueCombobox : public QComboBox
{
    Q_OBJECT
public:
    explicit TzvDbValueCombobox(QWidget* parent = nullptr);
    ~TzvDbValueCombobox() override;

    // The texts shown and, entry for entry, the codes stored. Setting either copies the
    // list and shows the field again.
    QStringList Items() const;
    void SetItems(const QStringList& items);
    const QStringList& Values() const { return m_values; }
    void SetValues(const QStringList& values);

    platform::TDataSet* DataSource() const { return m_dataSet; }
    void SetDataSource(platform::TDataSet* dataSet);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& name);
    // The bound field while its dataset is open, else null.
    platform::TField* Field() const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle value);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(value); }

    // Shows the entry of the code. A code without an entry leaves no selection and shows
    // the code itself, which is kept in the field until the operator picks an entry.
    void SetDisplayValue(const QString& code);
    // The code of a text: the selected entry in the list styles, the entry with that text
    // (any case, then selected) in the editable ones; empty when there is none.
    QString GetValueOfText(const QString& text);
    // The text shown in the edit part (the selected entry's in the list styles).
    QString Text() const;
    // True while the shown code is one the list does not know.
    bool ShowsUnknownCode() const { return m_unknown; }

    // Writes the operator's choice into the field when it changed. Leaving the control
    // does it; a form that posts the record while the control keeps the focus calls it
    // first.
    void UpdateRecord();

protected:
    // The field's value changed: show it.
    void DataChange();
    // Writes the shown choice into the field.
    void UpdateData();

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showPopup() override;

private:
    void DataSetEvent(platform::TDataEvent event, platform::TField* field);
    bool LinkEdit();       // puts the dataset into edit mode; false when it cannot
    bool Editing() const;  // the dataset is editing and the control may write
    void EditingChange();  // the edit part follows the editing state
    void ResetLink();      // the field's value comes back
    void OperatorChanged();
    int IndexOfText(const QString& text) const;

    platform::TDataSet* m_dataSet = nullptr;
    int m_observer = 0;
    QString m_dataField;
    QStringList m_values;
    bool m_readOnly = false;
    TComboBoxStyle m_style = csDropDown;
    bool m_modified = false;
    bool m_settingDisplay = false;
    bool m_unknown = false;
    QString m_unknownCode;
};

} // namespace ui
