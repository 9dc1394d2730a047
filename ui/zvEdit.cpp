/*
 * A line edit whose text is its only store of the value: the getters parse the text, the setters
 * and display routines rewrite it. Entering the control turns the text into a plain form for
 * typing, and leaving it turns it into the decorated form and then runs the exit handler. In
 * between, key presses pass a filter chosen by the edit style and then the key handler before they
 * reach QLineEdit. Each text change rechecks validity, and edits under one parent that share a
 * non-zero group index copy font, palette and frame from one another.
 */
#include "ui/zvEdit.h"

#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ZvFunc.h"

using namespace core;

namespace ui {

namespace {

// Parsing and formatting share this one fixed locale, whatever the system is set to. They have to
// agree, because displayed text is parsed again later.
const FormatSettings& Fs()
{
    return FormatSettings::ptBR();
}

// QChar::isDigit would also accept the digits of other scripts; here only 0 to 9 count.
bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The mask "###0." plus one "#" per decimal: no grouping, only the decimals that are
// not zero.
QString FormatOptionalDecimals(Extended value, int decimals)
{
    QString s = FloatToStrFixed(value, decimals, false);
    const qsizetype sep = s.indexOf(Fs().decimalSeparator);
    if (sep >= 0) {
        // With a comma separator and two decimals, "1,50" loses one zero and becomes "1,5"; "2,00"
        // shrinks to "2," and the next test drops the separator too. Zeros before the separator
        // are never reached, so "100" stays whole.
        qsizetype end = s.size();
        while (end > sep + 1 && s.at(end - 1) == u'0')
            --end;
        if (end == sep + 1)
            end = sep;
        s.truncate(end);
    }
    // A tiny negative value can round to "-0,00", which has become "-0" by now.
    if (s == QStringLiteral("-0"))
        s = QStringLiteral("0");
    return s;
}

// Integer text with at least `digits` digits, the sign in front of the zeros.
QString FormatMinDigits(Extended value, int digits)
{
    // Padding works on the absolute value so that the sign does not count as a digit: -7 with
    // three digits gives "007", then "-007". A value such as -0.5 truncates to zero and gets no
    // sign.
    const Extended t = std::trunc(value);
    QString s = FloatToStrFixed(std::fabs(t), 0, false);
    if (s.size() < digits)
        s.prepend(QString(digits - s.size(), u'0'));
    return t < 0 ? QStringLiteral("-") + s : s;
}

// The character a key event types, as the key filter sees it: Ctrl+letter is the control
// character of the letter; keys that type nothing (arrows, Delete, Alt chords) give 0.
QChar CharOf(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(13);
    case Qt::Key_Escape:
        return QChar(27);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar();
    default:
        break;
    }
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))
        return QChar();
    // Ctrl together with Alt is left out on purpose: AltGr arrives that way on some platforms, and
    // its characters must go on to event->text() below.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return QChar(event->key() - Qt::Key_A + 1);
        return QChar();
    }
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

// A zero typed with a minus sign ("-0") keeps it in both forms: the amount is refused as
// negative where it is checked, never silently read as zero.
QString SinalDoZero(const QString& shown, Extended value, const QString& typed)
{
    const bool negative = (typed.contains(u'(') && typed.contains(u')')) || typed.contains(u'-');
    // The startsWith test keeps a second refresh from adding another minus to text that already
    // carries one.
    if (value != 0 || !negative || shown.startsWith(u'-'))
        return shown;
    return QStringLiteral("-") + shown;
}

bool s_copyingGroup = false; // a group copy in progress must not echo back

} // namespace

// Tries a full date first, then day and month: "5/3" becomes 5 March of the current year. The
// pattern takes any single character in the middle, which is then compared with the locale's date
// separator.
bool TryEditTextToDate(const QString& text, DateTime& value)
{
    if (TryStrToDateTime(text, value))
        return true;
    // Day and month alone: the current year.
    static const QRegularExpression dayMonth(QStringLiteral("^\\s*(\\d{1,2})(.)(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = dayMonth.match(text);
    if (!m.hasMatch() || m.captured(2) != QString(Fs().dateSeparator))
        return false;
    return DateTime::tryEncodeDate(QDate::currentDate().year(), m.captured(3).toInt(), m.captured(1).toInt(), value);
}

// ---- TzvCustomEdit ---------------------------------------------------------------------

TzvCustomEdit::TzvCustomEdit(QWidget* parent) : QLineEdit(parent), m_dateFormat(Fs().shortDateFormat)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] { UpdateValidity(); });
}

TzvCustomEdit::~TzvCustomEdit() = default;

void TzvCustomEdit::InitEditStyle(TEditType style, int decimals)
{
    // Set without a refresh, so that a new edit starts empty.
    m_editStyle = style;
    m_decimalPlaces = decimals;
    if (style == esFloat || style == esCurrency)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Unlike InitEditStyle this reformats the text already present. An empty numeric edit parses as
// zero, so it shows a zero afterwards.
void TzvCustomEdit::SetEditStyle(int style)
{
    m_editStyle = static_cast<TEditType>(style);
    if (m_editStyle == esFloat || m_editStyle == esCurrency)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (m_editStyle == esCurrency && m_decimalPlaces == 0)
        m_decimalPlaces = 2;
    // Dates are completed here because RefreshDisplay leaves them untouched while the control
    // shows its typing form.
    if (m_editStyle == esDateTime) {
        DateTime d;
        if (TryEditTextToDate(text(), d))
            setText(FormatDateTime(m_dateFormat, d));
    }
    RefreshDisplay();
    // The same text can be valid in one style and not in another, and no textChanged signal fires
    // when the text stays the same.
    UpdateValidity();
}

// In the integer style this number is the minimum count of digits, not of decimals. Lowering it
// shortens the text itself, so decimals dropped by the refresh do not return when it is raised
// again.
void TzvCustomEdit::SetDecimalPlaces(int value)
{
    m_decimalPlaces = qBound(0, value, 18);
    RefreshDisplay();
}

void TzvCustomEdit::SetDisplaySymbol(bool value)
{
    if (value == m_displaySymbol)
        return;
    m_displaySymbol = value;
    RefreshDisplay();
}

void TzvCustomEdit::SetGroupIndex(int value)
{
    if (value == m_groupIndex)
        return;
    m_groupIndex = value;
    // The edit that joins a group hands its own look to the members already there, rather than
    // taking theirs.
    NotifyGroup();
}

void TzvCustomEdit::SetCtl3D(bool value)
{
    if (value == hasFrame())
        return;
    setFrame(value);
    // changeEvent forwards only font and palette changes, so a frame change has to be announced
    // here.
    if (m_groupIndex != 0)
        NotifyGroup();
}

// ---- values ----------------------------------------------------------------------------

bool TzvCustomEdit::ParseNumber(const QString& text, Extended& value) const
{
    // Works in two passes: the first rejects text holding a foreign character, the second gathers
    // digits and the separator and skips the decorations. "R$ 1.234,56" is gathered as "1234,56".
    // For a percentage the result is the number as shown, so "12%" gives 12.
    const FormatSettings& fs = Fs();
    // Only digits, signs and the decorations of the display forms may appear.
    bool hasDigit = false;
    bool onlySigns = true;
    for (const QChar c : text) {
        if (IsAsciiDigit(c))
            hasDigit = true;
        else if (c == u' ' || c == u'-' || c == u'(' || c == u')')
            continue;
        else if (c == fs.decimalSeparator || c == fs.thousandSeparator || c == u'%' || fs.currencyString.contains(c))
            onlySigns = false;
        else
            return false;
    }
    if (!hasDigit) {
        // Empty, or a sign being typed: zero. Anything else is no number.
        value = 0;
        // Empty text, "-" and "()" succeed as zero, while a lone currency symbol, percent sign or
        // separator fails.
        return onlySigns;
    }

    // Both parentheses are needed to negate: "(5)" is -5 but "(5" is 5. A minus counts wherever it
    // stands, so "5-" is -5 as well.
    const bool negative = (text.contains(u'(') && text.contains(u')')) || text.contains(u'-');
    // The number ends at the first separator beyond this allowance: "12,7" reads as 12 in the
    // integer style, and "1,2,3" as 1,2 in the others.
    int separators = m_editStyle == esInteger ? 0 : 1;
    QString taken;
    for (const QChar c : text) {
        if (IsAsciiDigit(c)) {
            taken += c;
        } else if (c == fs.decimalSeparator) {
            if (--separators < 0)
                break;
            taken += c;
        }
    }
    taken = taken.trimmed();
    if (negative)
        taken.prepend(u'-');
    // Nothing is gathered when an integer text starts with the separator, as in ",5".
    if (taken.isEmpty() || taken == QStringLiteral("-"))
        taken = QStringLiteral("0");
    return TryStrToFloat(taken, value, fs);
}

Extended TzvCustomEdit::GetAsFloat() const
{
    Extended value = 0;
    if (!ParseNumber(text(), value))
        throw EConvertError(QStringLiteral("Valor inválido: '%s'"), text());
    // The percentage text holds the value times 100: "12,5%" returns 0.125.
    return m_editStyle == esPercentage ? value / 100 : value;
}

int64_t TzvCustomEdit::GetAsInteger() const
{
    const Extended value = std::trunc(GetAsFloat());
    // 2^63 is exact in long double; anything at or beyond it does not fit.
    constexpr Extended limit = 9223372036854775808.0L;
    // The lower bound is exclusive, hence the extra 1 that lets -2^63 through where long double
    // can represent it. Writing the test as a negated range also turns away NaN, for which both
    // comparisons are false.
    if (!(value > -limit - 1 && value < limit))
        throw EConvertError(QStringLiteral("Valor inválido: '%s'"), text());
    return static_cast<int64_t>(value);
}

DateTime TzvCustomEdit::GetAsDateTime() const
{
    DateTime value;
    if (!TryEditTextToDate(text(), value))
        throw EConvertError(QStringLiteral("Data inválida: '%s'"), text());
    return value;
}

void TzvCustomEdit::SetAsFloat(Extended value)
{
    // No more than m_decimalPlaces decimals enter the text, so finer digits of the value are gone
    // when it is read back.
    setText(FormatOptionalDecimals(value, m_decimalPlaces));
    RefreshDisplay();
}

void TzvCustomEdit::SetAsInteger(int64_t value)
{
    setText(QString::number(value));
    RefreshDisplay();
}

void TzvCustomEdit::SetAsDateTime(const DateTime& value)
{
    setText(FormatDateTime(m_dateFormat, value));
    RefreshDisplay();
}

bool TzvCustomEdit::IsEmpty() const
{
    return text().trimmed().isEmpty();
}

// An empty or blank date is valid, and so is an empty number, which ParseNumber reads as zero. The
// default branch covers the integer, float, currency and percentage styles.
bool TzvCustomEdit::IsValid() const
{
    switch (m_editStyle) {
    case esGeneral:
    case esBarCode:
        return true;
    case esDateTime: {
        DateTime d;
        return IsEmpty() || TryEditTextToDate(text(), d);
    }
    default: {
        Extended v = 0;
        return ParseNumber(text(), v);
    }
    }
}

void TzvCustomEdit::UpdateValidity()
{
    const bool valid = IsValid();
    // Runs on each text change but signals only when the state flips, so listeners are not called
    // for every key.
    if (valid == m_valid)
        return;
    m_valid = valid;
    emit validityChanged(valid);
}

// ---- display forms ---------------------------------------------------------------------

void TzvCustomEdit::RefreshDisplay()
{
    if (hasFocus() && m_activeFocus)
        ShowEditText();
    else
        ShowDisplayText();
}

void TzvCustomEdit::ShowEditText()
{
    // Without m_activeFocus the control keeps its display form even while focused, and the
    // automatic selection at the end is skipped as well.
    if (!(m_activeFocus && hasFocus())) {
        ShowDisplayText();
        return;
    }
    Extended value = 0;
    const bool numeric = m_editStyle == esInteger || m_editStyle == esFloat || m_editStyle == esCurrency
                         || m_editStyle == esPercentage;
    // A malformed number stays as typed.
    if (numeric && ParseNumber(text(), value)) {
        QString shown;
        switch (m_editStyle) {
        case esInteger:
            shown = FloatToStrFixed(std::trunc(value), 0, false);
            break;
        case esFloat:
            shown = FloatToStr(value);
            break;
        default: // esCurrency, and esPercentage, where the parsed number is the value times 100
            shown = FloatToStrFixed(value, m_decimalPlaces, false);
            break;
        }
        shown = SinalDoZero(shown, value, text());
        // QLineEdit::setText moves the cursor and clears the undo history, so text already in the
        // right form is left alone.
        if (shown != text())
            setText(shown);
    }
    if (m_autoSelect && hasFocus())
        selectAll();
}

// Text that does not parse stays as typed; nothing is raised for it. Empty numeric text parses as
// zero and would turn into one, for example "0,00" in the currency style, so a caller that wants
// to keep it empty must check first, as DoExit does.
void TzvCustomEdit::ShowDisplayText()
{
    const FormatSettings& fs = Fs();
    QString shown = text();
    Extended value = 0;
    switch (m_editStyle) {
    case esDateTime: {
        DateTime d;
        if (!text().isEmpty() && TryEditTextToDate(text(), d))
            shown = FormatDateTime(m_dateFormat, d);
        break;
    }
    case esInteger:
        if (ParseNumber(text(), value))
            shown = FormatMinDigits(value, m_decimalPlaces);
        break;
    case esFloat:
        if (ParseNumber(text(), value))
            shown = FormatOptionalDecimals(value, m_decimalPlaces);
        break;
    case esCurrency:
        if (ParseNumber(text(), value)) {
            // Formatted without its sign so that the minus can go before the symbol: -1234.5 with
            // two decimals becomes "-R$ 1.234,50" when the currency string is "R$". ParseNumber
            // skips these decorations when it reads the text back.
            const QString amount = FloatToStrFixed(std::fabs(value), m_decimalPlaces, true);
            if (m_displaySymbol)
                shown = (value < 0 ? QStringLiteral("-") : QString()) + fs.currencyString + u' ' + amount;
            else
                shown = (value < 0 ? QStringLiteral("-") : QString()) + amount;
        }
        break;
    case esPercentage:
        if (ParseNumber(text(), value)) {
            shown = FloatToStrFixed(value, m_decimalPlaces, false); // the value times 100
            if (m_displaySymbol)
                shown += u'%';
        }
        break;
    case esGeneral:
    case esBarCode:
        break;
    }
    if (m_editStyle != esDateTime && m_editStyle != esGeneral && m_editStyle != esBarCode &&
        ParseNumber(text(), value))
        shown = SinalDoZero(shown, value, text());
    if (shown != text())
        setText(shown);
}

// ---- keys ------------------------------------------------------------------------------

bool TzvCustomEdit::FilterKey(QChar& key)
{
    const FormatSettings& fs = Fs();
    const QChar dec = fs.decimalSeparator;
    const bool backspace = key.unicode() == 8;

    switch (m_editStyle) {
    case esFloat:
    case esCurrency:
    case esPercentage:
        // The thousand separator serves as a decimal key too; grouping is never typed, only added
        // by the display form.
        if (key == fs.thousandSeparator)
            key = dec;
        if (key == dec) {
            const qsizetype sep = text().indexOf(dec);
            // In "12,34" the separator is at 2, so two characters from position 3 are selected.
            // The key itself is refused further down because the text already holds a separator.
            if (sep >= 0) {
                // A second separator jumps to the decimals, ready to be typed over.
                const int after = static_cast<int>(text().size() - sep - 1);
                if (after > 0)
                    setSelection(static_cast<int>(sep + 1), after);
                else
                    setCursorPosition(static_cast<int>(sep + 1));
            }
        }
        [[fallthrough]];
    case esInteger:
    case esBarCode: {
        if (backspace)
            return true;
        QString allowed = QStringLiteral("0123456789-()");
        if (m_editStyle == esFloat)
            allowed += dec;
        else if (m_editStyle == esCurrency) {
            allowed += dec;
            if (!fs.currencyString.isEmpty())
                allowed += fs.currencyString.at(0);
        } else if (m_editStyle == esPercentage) {
            allowed += dec;
            allowed += u'%';
        }
        const bool isAllowed = allowed.contains(key);
        // The decimals limit applies only once a separator is present.
        if (!text().contains(dec))
            return isAllowed;
        if (!isAllowed || key == dec)
            return false;
        // Builds the text as it would be after the key, with any selection replaced. With two
        // decimals allowed, typing 5 at the end of "12,34" gives "12,345", which has three and is
        // refused; typing it before the separator passes.
        QString candidate = text();
        int at = cursorPosition();
        if (hasSelectedText()) {
            at = selectionStart();
            candidate.remove(at, selectedText().size());
        }
        candidate.insert(at, key);
        const qsizetype sep = candidate.indexOf(dec);
        return sep < 0 || candidate.size() - sep - 1 <= m_decimalPlaces;
    }
    case esDateTime:
        return zvfunc::IsControlChar(key) || zvfunc::IsDigit(key) || key == fs.dateSeparator
               || key == fs.timeSeparator;
    case esGeneral:
        // Characters listed in m_acceptChars pass whatever the options say. After that, letters,
        // digits and other characters each need their own option, while control characters need
        // none.
        if (m_acceptChars.contains(key))
            return true;
        if (zvfunc::IsLetter(key))
            return (m_options & foAlpha) != 0;
        if (zvfunc::IsDigit(key))
            return (m_options & foNumeric) != 0;
        if (zvfunc::IsControlChar(key))
            return true;
        return (m_options & foChar) != 0;
    }
    // Reached when the style matches no case above, since SetEditStyle takes any int.
    return false;
}

void TzvCustomEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enterKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter is consumed here, before the key handler or the dialog can see it.
    if (enterKey && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier) && !enterKey) {
        // Alt chords type nothing; they belong to the dialog's accelerators.
        event->ignore();
        return;
    }
    const QChar typed = CharOf(event);
    // Arrows, Delete, Tab and the like bypass both the filter and OnKeyPress.
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    QChar key = typed;
    const bool dialogKey = typed.unicode() == 13 || typed.unicode() == 27;
    // Enter and Esc keep their dialog meaning: only the handler may take them.
    if (!dialogKey && !FilterKey(key)) {
        event->accept();
        return;
    }
    if (OnKeyPress)
        OnKeyPress(this, key);
    // A handler cancels a key by setting it to null, Enter and Esc included.
    if (key.isNull()) {
        event->accept();
        return;
    }
    // Tested on the typed key, so when a handler turns Enter or Esc into another character, the
    // original event is still what goes on.
    if (dialogKey) {
        QLineEdit::keyPressEvent(event); // never enters the text; passed on to the dialog
        return;
    }

    QString text = event->text();
    // An unchanged key keeps its original event, and with it the modifiers that QLineEdit needs to
    // recognise shortcuts.
    if (key == typed && text.size() <= 1) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The filter or the handler changed the character (or several came at once).
    const auto send = [this](QChar c) {
        const Qt::Key code = c.unicode() == 8 ? Qt::Key_Backspace : Qt::Key_unknown;
        QKeyEvent replacement(QEvent::KeyPress, code, Qt::NoModifier, c.unicode() == 8 ? QString() : QString(c));
        QLineEdit::keyPressEvent(&replacement);
    };
    send(key);
    // Each further character is filtered after the previous one has been inserted, so the decimals
    // limit sees the current text. Refused ones are skipped without stopping the rest.
    for (qsizetype i = 1; i < text.size(); ++i) {
        QChar next = text.at(i);
        if (!FilterKey(next))
            continue;
        if (OnKeyPress)
            OnKeyPress(this, next);
        if (!next.isNull() && next.unicode() != 13 && next.unicode() != 27)
            send(next);
    }
    event->accept();
}

// ---- entering and leaving --------------------------------------------------------------

void TzvCustomEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_entered)
        return; // the window came back; the control was never left
    m_entered = true;
    ShowEditText();
    emit OnEnter(this);
}

void TzvCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_entered)
        return;
    // Another window or a popup taking the focus does not leave the control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Cleared before DoExit, because a failing exit handler sets the focus back here and that must
    // count as a new entry.
    m_entered = false;
    DoExit();
}

// Order matters for dates: a bare day such as "15" typed in May first becomes "15/5", and
// ShowDisplayText can then add the current year and apply the full format. OnExit runs for empty
// text too, after the formatting, so it sees the final text.
void TzvCustomEdit::DoExit()
{
    if ((m_options & foCaptalizeFirst) && !text().isEmpty())
        setText(zvfunc::ProperCase(text()));
    const QChar dateSep = Fs().dateSeparator;
    if (m_editStyle == esDateTime && !text().isEmpty() && !text().contains(dateSep))
        setText(text() + dateSep + QString::number(QDate::currentDate().month()));
    try {
        if (!text().isEmpty())
            ShowDisplayText();
        if (OnExit)
            OnExit(this);
    } catch (const std::exception& e) {
        ReportExitError(ExceptionMessage(e));
    }
}

void TzvCustomEdit::ReportExitError(const QString& message)
{
    // Focus returns before the box opens. The box then takes it with a window change, which
    // focusOutEvent ignores, so the exit handler does not run a second time.
    setFocus(Qt::OtherFocusReason);
    DateTime d;
    // In the date style, text that is no date gets this fixed message in place of the one raised.
    if (m_editStyle == esDateTime && !TryEditTextToDate(text(), d)) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Erro"), QStringLiteral("Data inválida"), QMessageBox::Ok,
                        window());
        box.exec();
    } else {
        // What the application's own error report would have shown.
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok,
                        window());
        box.exec();
    }
}

// ---- groups ----------------------------------------------------------------------------

void TzvCustomEdit::NotifyGroup()
{
    // Index 0 means no group. Only direct children of the same parent are reached, so equal
    // indexes under different parents stay independent.
    if (m_groupIndex == 0 || !parentWidget() || s_copyingGroup)
        return;
    const auto siblings = parentWidget()->findChildren<TzvCustomEdit*>(Qt::FindDirectChildrenOnly);
    for (TzvCustomEdit* other : siblings) {
        if (other != this && other->m_groupIndex == m_groupIndex)
            other->ReceiveGroup(this);
    }
}

void TzvCustomEdit::ReceiveGroup(TzvCustomEdit* sender)
{
    // setFont and setPalette trigger changeEvent on this edit, which would send the look back to
    // the whole group and never settle; the flag makes NotifyGroup return at once meanwhile.
    s_copyingGroup = true;
    setFont(sender->font());
    setPalette(sender->palette());
    setFrame(sender->hasFrame());
    s_copyingGroup = false;
}

void TzvCustomEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) && m_groupIndex != 0)
        NotifyGroup();
}

// ---- published forms -------------------------------------------------------------------

TzvEdit::TzvEdit(QWidget* parent) : TzvCustomEdit(parent) {}

TNumEdit::TNumEdit(QWidget* parent) : TzvCustomEdit(parent)
{
    // Starts empty and right-aligned, with up to two decimals shown.
    InitEditStyle(esFloat, 2);
}

} // namespace ui
