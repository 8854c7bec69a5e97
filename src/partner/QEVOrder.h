#pragma once

#include <QList>
#include <QPair>
#include <QString>

//! An order text of the payment service: every field that is set as key="value", joined by "&".
struct QEVOrder {
    QString partner;
    QString seller;
    QString tradeNO;
    QString productName;
    QString productDescription;
    QString amount;
    QString notifyURL;
    QString service;
    QString paymentType;
    QString inputCharset;
    QString itBPay;
    QString showUrl;
    QString rsaDate;
    QString appID;
    //! Further parameters, written after the fields under their own names.
    QList<QPair<QString, QString>> extraParams;

    //! The order text. Every entry but a "partner" one starts with "&", so an order without a
    //! partner starts with "&" too.
    QString description() const;
};

//! A product that can be ordered.
struct QEVProduct {
    float price = 0;
    QString subject;
    QString body;
    QString orderId;
};
