/*
 * Plain storage behind the entry interface. The getters return copies, so a text a caller holds is
 * unaffected by a later setter or by the end of the entry; the setters take their text by value
 * and move it in. Nothing is checked or parsed here, so an empty or malformed text is kept as
 * given.
 */
#pragma once
// The record of one component-list entry: seven 8-bit texts, in the order of the list's fields.
#include "updatecomponents/ICmpItemManager.h"

namespace quillon {

class CmpItemManager : public ICmpItemManager {
public:
    // Seven parameters of one type: the compiler cannot notice two swapped arguments.
    CmpItemManager(std::string type, std::string target, std::string criticity, std::string sha1, std::string version,
                   std::string file, std::string changelog);

    std::string GetType() const override { return type_; }
    std::string GetTarget() const override { return target_; }
    std::string GetCriticity() const override { return criticity_; }
    std::string GetSha1() const override { return sha1_; }
    std::string GetVersion() const override { return version_; }
    std::string GetFile() const override { return file_; }
    std::string GetChangelog() const override { return changelog_; }

    void SetType(std::string value) override { type_ = std::move(value); }
    void SetTarget(std::string value) override { target_ = std::move(value); }
    void SetCriticity(std::string value) override { criticity_ = std::move(value); }
    void SetSha1(std::string value) override { sha1_ = std::move(value); }
    void SetVersion(std::string value) override { version_ = std::move(value); }
    void SetFile(std::string value) override { file_ = std::move(value); }
    void SetChangelog(std::string value) override { changelog_ = std::move(value); }

private:
    // Members are initialised in this order, which the constructor's list follows.
    std::string type_;
    std::string target_;
    std::string criticity_;
    std::string sha1_;
    std::string version_;
    std::string file_;
    std::string changelog_;
};

} // namespace quillon
