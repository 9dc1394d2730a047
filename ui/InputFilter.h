#pragma once
// Keyboard input without an edit control: a text buffer fed one character at a time, as
// the till options menu reads a typed option number.
#include <QChar>
#include <QObject>
#include <QString>
#include <cstdint>

namespace ui {

class TInputBuffer : public QObject
{
    Q_OBJECT
public:
    explicit TInputBuffer(QObject* parent = nullptr);

    void Append(QChar c);
    void DeleteLast();
    void Clear();
    QString GetText() const { return m_text; }

    // Shown in place of every character of the text (as for a password); null: none.
    QChar MaskChar() const { return m_maskChar; }
    void SetMaskChar(QChar value) { m_maskChar = value; }

signals:
    void OnChange(ui::TInputBuffer* sender, const QString& text);

protected:
    void Changed();

private:
    QString m_text;
    QChar m_maskChar;
};

class TInputFilter : public QObject
{
    Q_OBJECT
public:
    explicit TInputFilter(QObject* parent = nullptr);
    ~TInputFilter() override;

    TInputBuffer* Buffer() const { return m_buffer; }

    // The one entry point: every character typed while the filter is active.
    // Backspace deletes the last character, Esc clears and cancels, Enter submits and clears.
    virtual void ProcessKey(QChar key);

signals:
    void OnCancel(ui::TInputFilter* sender);
    void OnSubmit(ui::TInputFilter* sender, const QString& text);

private:
    TInputBuffer* m_buffer;
};

// Digits only, the text always a 64-bit integer and, unless both limits are 0, within them.
class TInputIntegerNumberFilter : public TInputFilter
{
    Q_OBJECT
public:
    TInputIntegerNumberFilter(int64_t minimum, int64_t maximum, QObject* parent = nullptr);

    int64_t Minimum() const { return m_minimum; }
    int64_t Maximum() const { return m_maximum; }

    void ProcessKey(QChar key) override;

private:
    int64_t m_minimum;
    int64_t m_maximum;
};

// The state in which typing is ignored: every key, Enter, Esc and backspace included.
class TNullInputFilter : public TInputFilter
{
    Q_OBJECT
public:
    explicit TNullInputFilter(QObject* parent = nullptr);

    void ProcessKey(QChar key) override;
};

} // namespace ui
