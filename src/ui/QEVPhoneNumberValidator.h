#pragma once

#include <QValidator>

//! What a phone's number pad lets into a mobile-number field: digits, at most eleven. Other
//! characters typed or pasted are left out, so a pasted "138 0000 0001" arrives as its digits;
//! an edit that would make more than eleven digits is refused whole.
class QEVPhoneNumberValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 11;

    explicit QEVPhoneNumberValidator(QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;
};
