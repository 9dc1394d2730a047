#pragma once
// A Qt table model over a dataset: one row per record, one column per field (or per
// declared column). Views read the records through it and write edits back through the
// dataset (Edit, SetValue, Post); the dataset's observers keep the model current.
// The rows are those the dataset has read so far: a view over a large query shows its
// first chunk at once and asks for more as it scrolls (canFetchMore, fetchMore).
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

namespace platform {
class TDataSet;
class TField;
enum class TDataEvent;
} // namespace platform

namespace ui {

// A grid column: the field it shows, its title and its width in pixels (0: the view's
// default width).
struct TDBGridColumn
{
    QString FieldName;
    QString Title;
    int Width = 0;

    bool operator==(const TDBGridColumn&) const = default;
};

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;

    // The dataset must outlive the model or be taken away first (SetDataSet(nullptr)).
    platform::TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(platform::TDataSet* dataSet);

    // Declared columns: only those fields, in that order, with those titles. Without
    // any, every field of the dataset is a column titled by its name.
    const QList<TDBGridColumn>& DeclaredColumns() const { return m_columns; }
    void SetDeclaredColumns(const QList<TDBGridColumn>& columns);
    bool HasDeclaredColumns() const { return !m_columns.isEmpty(); }
    // The columns as shown now (the declared ones, or one per field).
    QList<TDBGridColumn> ShownColumns() const;

    QString ColumnFieldName(int column) const;
    QString ColumnTitle(int column) const;
    // The field of the column, or null when the dataset has no such field.
    platform::TField* ColumnField(int column) const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // The row of the dataset's current record; -1 when there is none.
    int CurrentRow() const;

    // The text a value of the field shows in a cell.
    static QString DisplayText(const platform::TField& field, int recNo);

    // How the cells of a field show its values, whatever the columns (a saved column layout
    // keeps them): date and time fields take the date-time pattern tokens ("dd/mm/yyyy");
    // numbers a pattern of "0" (a digit always shown) and "#" (shown when significant), with
    // "," grouping thousands and "." before the decimals ("###,##0.00", "00000"). The field
    // name is compared without case; an empty format takes the field's back to the default.
    void SetDisplayFormat(const QString& fieldName, const QString& format);
    QString DisplayFormat(const QString& fieldName) const { return m_formats.value(fieldName.toUpper()); }
    // The value as DisplayText shows it, or through a display format.
    static QString FormattedText(const platform::TField& field, int recNo, const QString& format);

    // The message of the last edit the dataset refused (the edit is dropped).
    QString LastError() const { return m_lastError; }

    // The records read so far; never reads more.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The dataset has rows still to read (and the last read did not fail).
    bool canFetchMore(const QModelIndex& parent) const override;
    // Reads the dataset's next chunk; a failure is reported by FetchFailed.
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The dataset's cursor moved (or the records were reloaded).
    void CurrentRecordChanged();
    // The dataset refused an edit; the message says why.
    void EditFailed(const QString& message);
    // Reading more rows failed (a lost connection); no more are asked for until the
    // dataset is reopened.
    void FetchFailed(const QString& message);

private:
    void DataSetEvent(platform::TDataEvent event, platform::TField* field);
    void Reset();
    int DataSetRows() const;
    void RowsFetched();

    platform::TDataSet* m_dataSet = nullptr;
    int m_observer = 0;
    QList<TDBGridColumn> m_columns;
    bool m_readOnly = false;
    int m_indicatorRow = -1; // the row whose indicator is drawn
    int m_rowCount = 0;      // as last told to the views
    bool m_fetchFailed = false;
    QString m_lastError;
    QHash<QString, QString> m_formats; // by upper-case field name
};

} // namespace ui
