#pragma once
// The printers the library knows: the local print queues whose driver is one of the maker's models (or names
// only a brand of them: its printer tells the model) and whose port is listed, with their printer identifiers
// ("PrinterID" under "DsUser", created when missing), managed flag ("PrinterIsManaged", managed when absent)
// and port type (2 USB, 1 TCP/IP, 3 local port monitor, 0 any other). A listing reads the spooler only: no
// printer is asked anything. Lists are built afresh on each call; the operations keep no shared state and may
// run on any thread.
#include <memory>
#include <string>
#include <vector>

namespace kyvio {

class Device {
public:
    virtual ~Device() = default;
    virtual int type() const = 0;
    virtual void setId(const std::string& id) { id_ = id; }
    virtual void setName(const std::u16string& name) { name_ = name; }
    virtual void setDriverName(const std::u16string& name) { driverName_ = name; }
    virtual void setModel(int model) { model_ = model; }
    virtual void setManaged(bool managed) { managed_ = managed; }
    virtual void setPortType(int portType) { portType_ = portType; }
    virtual void setAddress(const std::string& address) { address_ = address; }

    const std::string& id() const { return id_; }
    const std::u16string& name() const { return name_; }
    // The low 8 bits of each unit of the name.
    std::string narrowName() const;
    const std::u16string& driverName() const { return driverName_; }
    // 0 when the driver names no model: the printer tells it ("Rtp") when a connection asks.
    int model() const { return model_; }
    // The brand id of the model; for a driver that names only a brand (model 0), that brand; 0 otherwise.
    int brand() const;
    void setDriverBrand(int brand) { driverBrand_ = brand; }
    bool isManaged() const { return managed_; }
    int portType() const { return portType_; }
    const std::string& address() const { return address_; }

private:
    std::string id_;
    std::u16string name_;
    std::u16string driverName_;
    int model_ = 0;
    int driverBrand_ = 0;
    bool managed_ = true;
    int portType_ = 0;
    std::string address_;
};

class WindowsDevice : public Device {
public:
    static constexpr int kType = 1;
    int type() const override { return kType; }
    const std::string& portName() const { return portName_; }
    void setPortName(const std::string& portName) { portName_ = portName; }

private:
    std::string portName_;
};

using DeviceList = std::vector<std::shared_ptr<Device>>;

// Every maker's printer among the local print queues, in the spooler's order; empty (with a log line) when
// the spooler cannot be asked. A queue whose driver names only a brand ("Kyvern Duvo Card Printer") is listed
// with model 0 and that brand, whether its printer is on or not.
DeviceList getDevices();
// The devices whose model is one of models; all of them for an empty list.
DeviceList getDevices(const std::vector<int>& models);
// Makes and stores a printer identifier for the queue: the RIPEMD-160 digest of the queue's name followed by
// the current time in seconds (UTF-16LE), as 40 upper-case hexadecimal characters. Empty when the queue
// cannot be opened for administration or the value cannot be stored.
std::string createPrinterId(const std::u16string& queueName);

} // namespace kyvio
