#pragma once

#include "partner/QPHPacket.h"

#include <QtGlobal>

#include <optional>

//! What a partner app asks of this app. Wire keys are the field names; do not rename.
struct QPHRequest final : public QPHPacket {
    qint64 type = 0;
    std::optional<QString> apiVersion;
    //! The partner's id in the companion service, also its URL scheme.
    std::optional<QString> appID;
    std::optional<QString> appKey;
    std::optional<QString> appName;
    std::optional<QString> qphAppID;
    std::optional<QString> desp;
    std::optional<QString> requestString;

    QString sid() const override;
    void setSid(const QString& sid) override;
    QString description() const override;
};
