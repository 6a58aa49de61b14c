/*
 * Holds one behaviour item in memory: two texts and its parameters, kept as two parallel lists in
 * which the value at an index belongs to the name at the same index. The factory returns items
 * through the interface, either empty or filled in one call.
 */
#pragma once
// A behaviour item of the main-UI description.
#include "IBehaviorItemManager.h"

#include <memory>

class BehaviorItemManager : public IBehaviorItemManager {
public:
    BehaviorItemManager() = default;
    BehaviorItemManager(const QString& type, const QString& file, const QStringList& names, const QStringList& values)
        : type_(type), file_(file), names_(names), values_(values) {}

    QString GetType() override { return type_; }
    QString GetFile() override { return file_; }
    // This and GetParamValues hand out the stored list itself, so a caller who adds or removes an
    // entry must do the same in the other list.
    QStringList& GetParamNames() override { return names_; }
    QStringList& GetParamValues() override { return values_; }
    void SetType(const QString& type) override { type_ = type; }
    void SetFile(const QString& file) override { file_ = file; }
    // Appends a pair and replaces nothing: setting the same name twice leaves two entries.
    void SetParamList(const QString& name, const QString& value) override {
        names_.append(name);
        values_.append(value);
    }

private:
    QString type_;
    QString file_;
    QStringList names_;
    QStringList values_;
};

class FactoryBehaviorItemManager {
public:
    static std::unique_ptr<IBehaviorItemManager> Build() { return std::make_unique<BehaviorItemManager>(); }
    static std::unique_ptr<IBehaviorItemManager> Build(const QString& type, const QString& file,
                                                       const QStringList& names, const QStringList& values) {
        // The lists are taken as they are; equal lengths are up to the caller.
        return std::make_unique<BehaviorItemManager>(type, file, names, values);
    }
};
