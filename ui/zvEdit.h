#pragma once
// The single-line edit of the program's dialogs: money, quantities, percentages, dates,
// codes and free text. The value lives in the text, which shows a plain form while the
// control has the focus and a formatted form when it has not.
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/DateTime.h"
#include "core/Rounding.h"

namespace ui {

enum TEditType { esGeneral, esInteger, esFloat, esCurrency, esPercentage, esDateTime, esBarCode };

enum TFilterEditOption {
    foAlpha = 0x1,
    foNumeric = 0x2,
    foChar = 0x4,
    foCaptalizeFirst = 0x8,
};
using TFilterEditOptions = int; // a set of TFilterEditOption

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight, poTop, poLeft, poBottom };

class TzvCustomEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int EditStyle READ EditStyle WRITE SetEditStyle)
    Q_PROPERTY(int DecimalPlaces READ DecimalPlaces WRITE SetDecimalPlaces)
    Q_PROPERTY(bool DisplaySymbol READ DisplaySymbol WRITE SetDisplaySymbol)
    Q_PROPERTY(bool ActiveFocus READ ActiveFocus WRITE SetActiveFocus)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(QString AcceptChars READ AcceptChars WRITE SetAcceptChars)
    Q_PROPERTY(int Options READ Options WRITE SetOptions)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool Valid READ IsValid NOTIFY validityChanged)

public:
    explicit TzvCustomEdit(QWidget* parent = nullptr);
    ~TzvCustomEdit() override;

    TEditType EditStyle() const { return m_editStyle; }
    void SetEditStyle(int style);

    int DecimalPlaces() const { return m_decimalPlaces; }
    void SetDecimalPlaces(int value); // 0 to 18

    // Left, right or centre; a thin name for QLineEdit's alignment.
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment value) { setAlignment(value); }

    bool DisplaySymbol() const { return m_displaySymbol; }
    void SetDisplaySymbol(bool value);

    bool ActiveFocus() const { return m_activeFocus; }
    void SetActiveFocus(bool value) { m_activeFocus = value; }

    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }

    QString AcceptChars() const { return m_acceptChars; }
    void SetAcceptChars(const QString& value) { m_acceptChars = value; }

    TFilterEditOptions Options() const { return m_options; }
    void SetOptions(TFilterEditOptions value) { m_options = value; }

    QString DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString& value) { m_dateFormat = value; }

    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value);

    // The 3-D look: the sunken frame.
    bool Ctl3D() const { return hasFrame(); }
    void SetCtl3D(bool value);

    TLabelPosition LabelPosition() const { return m_labelPosition; }
    void SetLabelPosition(TLabelPosition value) { m_labelPosition = value; }

    // Typed accessors. The getters raise EConvertError ("Valor inválido: '%s'",
    // "Data inválida: '%s'") on a text that is no number or no date; an empty text (or a
    // lone sign) reads 0.
    core::Extended GetAsFloat() const;
    int64_t GetAsInteger() const;
    core::DateTime GetAsDateTime() const;
    void SetAsFloat(core::Extended value);
    void SetAsInteger(int64_t value);
    void SetAsDateTime(const core::DateTime& value);
    bool IsEmpty() const;

    // False while the text is not a well-formed value for the style (a number for the
    // numeric styles, a date for esDateTime); such a text is never replaced by 0.
    bool IsValid() const;

    void RefreshDisplay();

    // Sees each typed character after the style's filter; setting it to 0 drops it.
    std::function<void(TzvCustomEdit* sender, QChar& key)> OnKeyPress;
    // Runs when the control is left. Raising keeps the focus in the control: an
    // invalid date is then reported as "Data inválida", any other error by its message.
    std::function<void(TzvCustomEdit* sender)> OnExit;

signals:
    void OnEnter(ui::TzvCustomEdit* sender);
    void validityChanged(bool valid);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    void InitEditStyle(TEditType style, int decimals);
    void ShowEditText();
    void ShowDisplayText();
    void NotifyGroup();

private:
    // The number in the text, by the parse rule of the style; false on a malformed text.
    bool ParseNumber(const QString& text, core::Extended& value) const;
    bool FilterKey(QChar& key);
    void DoExit();
    void ReportExitError(const QString& message);
    void UpdateValidity();
    void ReceiveGroup(TzvCustomEdit* sender);

    TEditType m_editStyle = esGeneral;
    int m_decimalPlaces = 0;
    bool m_displaySymbol = true;
    bool m_activeFocus = true;
    bool m_autoSelect = true;
    QString m_acceptChars;
    TFilterEditOptions m_options = foAlpha | foNumeric | foChar;
    QString m_dateFormat;
    int m_groupIndex = 0;
    TLabelPosition m_labelPosition = lpAbove;
    bool m_entered = false; // entered and not yet left (window deactivation is no leaving)
    bool m_valid = true;
};

class TzvEdit : public TzvCustomEdit
{
    Q_OBJECT
public:
    explicit TzvEdit(QWidget* parent = nullptr);
};

// A number edit: esFloat with 2 decimal places, the places named Decimals.
class TNumEdit : public TzvCustomEdit
{
    Q_OBJECT
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    int Decimals() const { return DecimalPlaces(); }
    void SetDecimals(int value) { SetDecimalPlaces(value); }
};

// Date-time conversion of the edits: the program's date (and optional time), or a day
// and month alone, taken in the current year.
bool TryEditTextToDate(const QString& text, core::DateTime& value);

} // namespace ui
