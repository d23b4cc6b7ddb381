// The number box of the forms: a line edit that holds a whole number, optionally within a range.
// When the operator leaves it with anything else it says "Please enter an integer." or "Please enter
// an integer between %d and %d." and takes the focus back, as the forms' data exchange did. Leaving
// for the form's Cancel button (object name "id2", or a reject button of a button box) is not
// checked, so a form can always be abandoned.

#pragma once

#include <QLineEdit>

class CIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIntEdit(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    void ClearRange();
    bool HasRange() const { return m_bRange; }
    int Minimum() const { return m_nMin; }
    int Maximum() const { return m_nMax; }

    void SetValue(int value);
    // The number shown when it is a whole number within the range; no box.
    bool GetValue(int* value) const;
    // The number shown, 0 when there is none.
    int Value() const;

    // The data-exchange check: true when the text is a whole number within the range; otherwise shows
    // the text of the fault, selects the text, takes the focus and returns false.
    bool Validate();
    // The text the check would show, empty when the box is valid.
    QString Fault() const;

    // Optional blanks, an optional sign, digits, optional blanks, within the range of an int.
    static bool ParseInt(const QString& text, int* value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_bRange = false;
    int m_nMin = 0;
    int m_nMax = 0;
    bool m_bChecking = false;
};
