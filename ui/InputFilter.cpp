/*
 * Turns single characters into an edited text: a filter decides what a key does, and its buffer
 * holds the result and reports changes through OnChange. The base filter handles only the editing
 * keys and adds no character itself. The integer filter appends a character only after testing the
 * whole text it would produce.
 */
#include "ui/InputFilter.h"

#include "core/FormatSettings.h"

using namespace core;

namespace ui {

// ---- TInputBuffer ----------------------------------------------------------------------

TInputBuffer::TInputBuffer(QObject* parent) : QObject(parent) {}

void TInputBuffer::Append(QChar c)
{
    m_text += c;
    Changed();
}

void TInputBuffer::DeleteLast()
{
    m_text.chop(1);
    Changed();
}

void TInputBuffer::Clear()
{
    m_text.clear();
    Changed();
}

void TInputBuffer::Changed()
{
    // With a mask the listener gets as many mask characters as the text has, "123" with '*' giving
    // "***"; GetText still returns the real text.
    emit OnChange(this, m_maskChar.isNull() ? m_text : QString(m_text.size(), m_maskChar));
}

// ---- TInputFilter ----------------------------------------------------------------------

TInputFilter::TInputFilter(QObject* parent) : QObject(parent), m_buffer(new TInputBuffer(this)) {}

TInputFilter::~TInputFilter() = default;

void TInputFilter::ProcessKey(QChar key)
{
    switch (key.unicode()) {
    case 8:
        m_buffer->DeleteLast();
        break;
    case 27:
        m_buffer->Clear();
        emit OnCancel(this);
        break;
    case 13:
        // The submit goes out before the clear, so a listener still finds the typed text in the
        // buffer; cancelling clears first.
        emit OnSubmit(this, m_buffer->GetText());
        m_buffer->Clear();
        break;
    default:
        break;
    }
}

// ---- TInputIntegerNumberFilter ---------------------------------------------------------

TInputIntegerNumberFilter::TInputIntegerNumberFilter(int64_t minimum, int64_t maximum, QObject* parent)
    : TInputFilter(parent), m_minimum(minimum), m_maximum(maximum)
{
}

void TInputIntegerNumberFilter::ProcessKey(QChar key)
{
    const bool minus = key == u'-';
    const bool digit = key.unicode() >= u'0' && key.unicode() <= u'9';
    if (!minus && !digit) {
        TInputFilter::ProcessKey(key);
        return;
    }
    if (minus && !Buffer()->GetText().isEmpty())
        return;
    int64_t value = 0;
    if (!TryStrToInt64(Buffer()->GetText() + key, value))
        return;
    // The limits apply to the number as typed so far: with 1 to 20 and "2" in the buffer, '5'
    // would give 25 and is dropped, while '0' gives 20 and is appended.
    if ((m_minimum != 0 || m_maximum != 0) && (value < m_minimum || value > m_maximum))
        return;
    Buffer()->Append(key);
}

// ---- TNullInputFilter ------------------------------------------------------------------

TNullInputFilter::TNullInputFilter(QObject* parent) : TInputFilter(parent) {}

void TNullInputFilter::ProcessKey(QChar) {}

} // namespace ui
