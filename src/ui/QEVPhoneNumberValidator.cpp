/*
 * Reduces the input to its ASCII digits in place and moves the caret to match.
 */
#include "ui/QEVPhoneNumberValidator.h"

#include <algorithm>

namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

} // namespace

QEVPhoneNumberValidator::QEVPhoneNumberValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State QEVPhoneNumberValidator::validate(QString& input, int& position) const
{
    const QString digits = digitsOf(input);
    // The limit counts digits, not characters; an empty field is Acceptable.
    if (digits.size() > kMaxDigits)
        return Invalid;
    // The caret stays after the characters it followed that are kept.
    position = std::min(int(digitsOf(input.left(position)).size()), int(digits.size()));
    // "138 0" with the caret at 5 becomes "1380" with the caret at 4.
    input = digits;
    return Acceptable;
}
