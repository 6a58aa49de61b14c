#pragma once
// What the widget tests share: resources answering from a table, screenshots under the test output folder,
// and waiting with the event loop running.
#include "IAppConfigManager.h"
#include "../../Include/IResourceManager.h"
#include "ProcessEventsUntil.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoreApplication>

#include <functional>

namespace uitest {

class TableResources : public IResourceManager {
public:
    bool Initialize() override { return true; }
    QString GetResource(int kind, const QString& identifier) override {
        asked.append(QString::number(kind) + QLatin1Char(':') + identifier);
        if (kind == kImage) {
            return images.value(identifier);
        }
        if (kind == kText) {
            return texts.value(identifier, QStringLiteral("Translation missing"));
        }
        return values.value(identifier);
    }
    bool SetLanguage(const QString& code) override {
        language = code;
        return true;
    }
    QString GetLanguage() override { return language; }
    bool IsRightToLeft() override { return rightToLeft; }

    QMap<QString, QString> images;
    QMap<QString, QString> texts;
    QMap<QString, QString> values;
    QStringList asked;
    QString language = QStringLiteral("en");
    bool rightToLeft = false;
};

// The folder of this test program's screenshots: build/test-output/<program>/.
inline QString OutputFolder() {
    const QString bin = qEnvironmentVariable("KYV_TEST_BIN_DIR", QDir::currentPath());
    const QString folder = bin + QStringLiteral("/../test-output/") + QCoreApplication::applicationName();
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

// Writes the image as a PNG that appears whole: test programs run side by side and several of their cases
// read the same pictures of the output folder while another case writes them again.
inline bool SavePicture(const QImage& image, const QString& path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// Grabs the widget into <output folder>/<name>.png and returns the image.
inline QImage Screenshot(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    SavePicture(image, OutputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// Runs the event loop until done() holds or the time runs out; the last answer of done().
inline bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    return kyvtest::ProcessEventsUntil(done, milliseconds);
}

inline void Spin(int milliseconds) {
    WaitFor([] { return false; }, milliseconds);
}

// A background image: a filled rounded shape of the colour on a transparent ground, written to path.
inline void WriteShapeImage(const QString& path, int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRect(0, 0, width, height), 12, 12);
    painter.end();
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    SavePicture(image, path);
}

// The number of pixels of the image close to the colour.
inline int CountColour(const QImage& image, const QColor& colour, int tolerance = 24) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) <= tolerance && qAbs(pixel.green() - colour.green()) <= tolerance &&
                qAbs(pixel.blue() - colour.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace uitest

namespace uitest {

// A configuration answering from a table, with the program folder given.
class TableConfig : public IAppConfigManager {
public:
    bool Initialize() override { return true; }
    QString GetAppDirPath() override { return appDir; }
    QString GetProcessId() override { return QString::number(QCoreApplication::applicationPid()); }
    QString GetConfigValue(const QString& key) override { return config.value(key); }
    void SetConfigValue(const QString& key, const QString& value) override { config[key] = value; }
    QString GetParamValue(const QString& key) override { return params.value(key); }
    void SetParamValue(const QString& key, const QString& value) override { params[key] = value; }
    void ReadLanguage() override {}
    void SaveLanguage() override { ++saves; }

    QString appDir;
    QMap<QString, QString> config;
    QMap<QString, QString> params;
    int saves = 0;
};

} // namespace uitest
