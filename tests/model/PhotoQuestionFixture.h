// What the photo-question tests share: a fresh documents root and store for the signed-in parent,
// the partner stand-in on loopback (with its faults) and stored history records.
#pragma once

#include "devserver/http/DevPartnerService.h"
#include "entity/QEVMNLIOAnswerModel.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "model/QEVSetting.h"
#include "network/QEVHttpEngine.h"
#include "network/QEVNetworkMonitor.h"
#include "store/QEVSQLiteHandler.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace falen::test {

class PhotoQuestionFixture : public ::testing::Test {
protected:
    using Partner = falen::devserver::DevPartnerService;
    static constexpr qint64 kUser = 3001;

    void SetUp() override {
        m_previousRoot = QEVEnvironment::documentsRoot();
        ASSERT_TRUE(m_root.isValid());
        QEVEnvironment::setDocumentsRoot(m_root.path());
        FalenConfig::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
        QEVSetting::sharedSetting()->setUserId(kUser);
        // The mother the service names "李明", shown as the class sees her ("李明妈妈").
        QEVSetting::sharedSetting()->setUserName(QStringLiteral("李明"));
        QEVSetting::sharedSetting()->setRole(2);
        QEVSetting::sharedSetting()->setRelation(2);
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kUser));
        QEVNetworkMonitor::setReachableForTesting(true);
    }
    void TearDown() override {
        QEVHttpEngine::resetForTesting();
        partner.reset();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
        FalenConfig::resetForTesting();
        QEVEnvironment::setDocumentsRoot(m_previousRoot);
    }

    //! The partner stand-in on a free port, the client pointed at it.
    Partner& startPartner(const Partner::Options& options = {}) {
        partner = std::make_unique<Partner>(options);
        EXPECT_NE(partner->listen(), 0);
        pointPartnerAt(partner->port());
        return *partner;
    }
    //! The partner goes down: the client still points at its port, where nobody listens now.
    void stopPartner() { partner.reset(); }
    static void pointPartnerAt(quint16 port) {
        FalenConfig::instance().set(QStringLiteral("server/partnerBase"),
                                    QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

    //! Stores records with the ids given, each an hour older than the one before it (the first
    //! is the newest); "abstract <id>" as text, an answer page unless `unanswered` lists the id.
    static void storeRecords(const QList<qint64>& ids, const QList<qint64>& unanswered = {}) {
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < ids.size(); ++i) {
            QEVMNLIOAnswerModel record;
            record.image_search_id = ids.at(i);
            record.is_figured_out = unanswered.contains(ids.at(i)) ? 0 : 1;
            record.abstract = QStringLiteral("abstract %1").arg(ids.at(i));
            if (!unanswered.contains(ids.at(i)))
                record.answer_html_content = QStringLiteral("<p>answer %1</p>").arg(ids.at(i));
            record.timestamp = now.addSecs(-3600LL * (i + 1));
            ASSERT_TRUE(QEVSQLiteHandler::handler().insertImageSearchWithMENLIOAnswerModel(record));
        }
    }
    //! Ids from `from` down to `to`.
    static QList<qint64> idsDown(qint64 from, qint64 to) {
        QList<qint64> ids;
        for (qint64 id = from; id >= to; --id)
            ids << id;
        return ids;
    }
    //! The media cache's JPEG files.
    QStringList cachedJPEGs() const {
        return QDir(m_root.path() + QStringLiteral("/Cache"))
            .entryList({QStringLiteral("*.jpg")}, QDir::Files);
    }
    QString documentsRoot() const { return m_root.path(); }

    std::unique_ptr<Partner> partner;

private:
    QTemporaryDir m_root;
    QString m_previousRoot;
};

} // namespace falen::test
