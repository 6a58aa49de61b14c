/*
 * Keeps one service's description in memory behind the IServiceItemManager interface, either
 * filled in one go or started empty and completed with the setters and AddParam. The parameters
 * live in two parallel lists: the value at an index belongs to the name at that index.
 */
#pragma once
// A service item of the services file.
#include "IServiceItemManager.h"

#include <memory>

class ServiceItemManager : public IServiceItemManager {
public:
    ServiceItemManager() = default;
    // The two lists are taken as they come, with no check that their lengths agree.
    ServiceItemManager(const QString& name, const QString& type, const QString& file, const QStringList& names,
                       const QStringList& values)
        : name_(name), type_(type), file_(file), names_(names), values_(values) {}

    QString GetName() override { return name_; }
    QString GetType() override { return type_; }
    QString GetFile() override { return file_; }
    // The reference leads to the item's own list, so a caller that edits it must edit the values
    // alike.
    QStringList& GetParamNames() override { return names_; }
    QStringList& GetParamValues() override { return values_; }
    void SetName(const QString& name) override { name_ = name; }
    void SetType(const QString& type) override { type_ = type; }
    void SetFile(const QString& file) override { file_ = file; }
    void AddParam(const QString& name, const QString& value) override {
        names_.append(name);
        values_.append(value);
    }

private:
    QString name_;
    QString type_;
    QString file_;
    QStringList names_;
    QStringList values_;
};

class FactoryServiceItemManager {
public:
    static std::unique_ptr<IServiceItemManager> Build() { return std::make_unique<ServiceItemManager>(); }
    static std::unique_ptr<IServiceItemManager> Build(const QString& name, const QString& type, const QString& file,
                                                      const QStringList& names, const QStringList& values) {
        return std::make_unique<ServiceItemManager>(name, type, file, names, values);
    }
};
