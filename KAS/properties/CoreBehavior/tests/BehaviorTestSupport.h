#pragma once
// What the behaviour tests share: a private machine root, a host context, a services-pipe server that
// answers as a stand-in service would, and the parameter lists that name its pipe.
#include "TempMachineRoot.h"
#include "BehaviorTestHost.h"
#include "TestServicesPipeServer.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <unistd.h>

class BehaviorTest : public ::testing::Test {
protected:
    BehaviorTest() : pipeId_(QString::number(::getpid())), server_("\\\\.\\pipe\\SP" + pipeId_.toStdString()) {
        server_.SetHandler(
            [this](const std::string& request, std::string* answer) { return StandIn(request, answer); });
    }

    void SetUp() override { ASSERT_TRUE(server_.Start()); }

    // The pipe parameters followed by extra key/value pairs.
    QStringList Keys(const QStringList& extra = {}) const { return QStringList{"PipeRoot", "PipeID"} + extra; }
    QStringList Values(const QStringList& extra = {}) const { return QStringList{"SP", pipeId_} + extra; }

    // A request body as the pages plug-in writes it.
    static QString Body(int method, const QStringList& parameters = {}, int msgType = BehaviorBodyMsg::kRequest) {
        BehaviorBodyMsg body(msgType, method, new QStringList(parameters));
        return serialization::WriteBodyText(body).trimmed();
    }

    // The stand-in service: a request (message type 1) is answered with message type 2, the same method and
    // the request's header; M_GETVALUE (5) gives the value stored under the header's "SettingKey",
    // M_GETITEMVALUE (1) the value stored under its parameter. A test may rewrite the answer's header.
    bool StandIn(const std::string& request, std::string* answer) {
        QString bodyText;
        std::unique_ptr<BehaviorHeaderMsg> header = serialization::SplitMessageText(
            QString::fromUtf8(request.data(), static_cast<int>(request.size())), bodyText);
        std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(bodyText);
        if (header == nullptr || body == nullptr || body->GetMsgType() != BehaviorBodyMsg::kRequest) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        BehaviorBodyMsg reply(BehaviorBodyMsg::kAnswerSucceeded, body->GetMethodType(), nullptr);
        const int keyIndex = header->GetParamKeys().indexOf("SettingKey");
        if (body->GetMethodType() == 5 && keyIndex >= 0) {
            const QString key = header->GetParamValues().at(keyIndex);
            if (!settings_.contains(key)) {
                return false;
            }
            reply.AddParameter(settings_.value(key));
        } else if (body->GetMethodType() == 1 && !body->GetParametersList()->isEmpty()) {
            reply.AddParameter(settings_.value(body->GetParametersList()->first()));
        }
        BehaviorHeaderMsg answerHeader(header->GetServiceType(), header->GetParamKeys(), header->GetParamValues());
        if (rewriteHeader_) {
            rewriteHeader_(answerHeader);
        }
        *answer = serialization::ComposeMessageText(answerHeader, reply).toUtf8().toStdString();
        return true;
    }

    void SetSetting(const QString& key, const QString& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        settings_[key] = value;
    }
    void RewriteAnswerHeader(std::function<void(BehaviorHeaderMsg&)> rewrite) {
        std::lock_guard<std::mutex> lock(mutex_);
        rewriteHeader_ = std::move(rewrite);
    }

    // The last request the server received, as text.
    QString LastRequest() const {
        const auto requests = server_.Requests();
        return requests.empty() ? QString() : QString::fromStdString(requests.back());
    }

    kyvtest::TempMachineRoot root_;
    BehaviorTestHost host_;
    QString pipeId_;
    TestServicesPipeServer server_;
    std::mutex mutex_;
    QMap<QString, QString> settings_;
    std::function<void(BehaviorHeaderMsg&)> rewriteHeader_;
};
