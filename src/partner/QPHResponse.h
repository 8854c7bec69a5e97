#pragma once

#include "partner/QPHPacket.h"

#include <QtGlobal>

#include <optional>

//! What this app answers a partner app. Wire keys are the field names; do not rename.
struct QPHResponse final : public QPHPacket {
    qint64 type = 0;
    qint64 errorCode = 0;
    std::optional<QString> apiVersion;
    std::optional<QString> errorMessage;
    //! The receiving partner's id, also its URL scheme.
    std::optional<QString> appID;
    std::optional<QString> qphAppID;
    std::optional<QString> responseString;

    QString sid() const override;
    void setSid(const QString& sid) override;
    QString description() const override;
};
