#include "partner/QEVOrder.h"

QString QEVOrder::description() const
{
    // The service reads these names; do not rename.
    const QPair<const char*, const QString*> fields[] = {
        {"partner", &partner},          {"seller_id", &seller},
        {"out_trade_no", &tradeNO},     {"subject", &productName},
        {"body", &productDescription},  {"total_fee", &amount},
        {"notify_url", &notifyURL},     {"service", &service},
        {"payment_type", &paymentType}, {"_input_charset", &inputCharset},
        {"it_b_pay", &itBPay},          {"show_url", &showUrl},
        {"sign_date", &rsaDate},        {"app_id", &appID},
    };
    QString text;
    auto append = [&text](const QString& key, const QString& value, bool first) {
        if (!first)
            text += QLatin1Char('&');
        text += key + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    for (const auto& [key, value] : fields) {
        if (!value->isNull())
            append(QString::fromLatin1(key), *value, value == &partner);
    }
    for (const auto& [key, value] : extraParams)
        append(key, value, false);
    return text;
}
