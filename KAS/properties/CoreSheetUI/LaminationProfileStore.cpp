/*
 * Keeps a map of profiles in memory and moves it to and from a comma-separated text file.
 * ParseLine and LineOf are the two directions of one line format, so their field order has to
 * change together. Load rebuilds the map from one of two folders, while Save writes the whole map
 * to the main one; changes made in between reach the disk only through Save.
 */
#include "LaminationProfileStore.h"

#include "IAppConfigManager.h"
#include "LaminationProtocol.h"

#include "platform/MachineRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <utility>

namespace {

const QString kSeparator = QStringLiteral(",");
const QString kKeyPrefix = QStringLiteral("> ");
const QString kFolder = QStringLiteral("Lamination");
const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kFieldsWithoutAlternate = 8; // key and seven fields
constexpr int kFields = 9;

} // namespace

QString LaminationProfileStore::Folder(IAppConfigManager* config, const QString& configKey) {
    const QString base = QString::fromStdString(platform::DataFolder());
    if (base.isEmpty() || config == nullptr) {
        return QString();
    }
    QString sub = config->GetConfigValue(configKey);
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // cleanPath folds the doubled slashes left by an empty sub-folder or by slashes around it:
    // base "C:/Data" and sub "/App/" give "C:/Data/App/Lamination".
    return QDir::cleanPath(base + QLatin1Char('/') + sub + QLatin1Char('/') + kFolder);
}

QString LaminationProfileStore::KeyOf(const QString& name) {
    return kKeyPrefix + name;
}

bool LaminationProfileStore::IsStorableName(const QString& name) {
    return !name.contains(kSeparator) && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

bool LaminationProfileStore::ParseLine(const QString& line, QString* key, CustomDuvoType* profile) {
    // Empty fields are kept because a field is known only by its place; dropping them would change
    // the count tested below.
    const QStringList parts = line.split(kSeparator, Qt::KeepEmptyParts);
    if (parts.size() != kFieldsWithoutAlternate && parts.size() != kFields) {
        return false;
    }
    *key = parts.at(0);
    *profile = CustomDuvoType{
        parts.at(1), parts.at(2),
        parts.at(3), parts.at(4),
        parts.at(5), parts.at(6),
        parts.at(7), parts.size() == kFields ? parts.at(8) : QString::fromLatin1(lamination::kAlternateOn)};
    return true;
}

QString LaminationProfileStore::LineOf(const QString& key, const CustomDuvoType& profile) {
    return QStringList{key,
                       profile.mode,
                       profile.notification,
                       profile.firstSideSpeed,
                       profile.firstSideTemperature,
                       profile.secondSideSpeed,
                       profile.secondSideTemperature,
                       profile.position,
                       profile.alternate}
        .join(kSeparator);
}

LaminationProfileStore::LaminationProfileStore(QString fileName) : fileName_(std::move(fileName)) {}

void LaminationProfileStore::Load(const QString& mainFolder, const QString& fallbackFolder) {
    // Cleared before the checks, so an early return leaves no profiles of an earlier load.
    profiles_.clear();
    if (mainFolder.isEmpty()) {
        return;
    }
    const QString mainFile = mainFolder + QLatin1Char('/') + fileName_;
    const bool fallbackExists =
        !fallbackFolder.isEmpty() && QFileInfo::exists(fallbackFolder + QLatin1Char('/') + fileName_);
    const QString chosen =
        QFileInfo::exists(mainFile) || !fallbackExists ? mainFile : fallbackFolder + QLatin1Char('/') + fileName_;
    if (!QDir().mkpath(mainFolder)) {
        return;
    }
    QFile file(chosen);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString key;
        CustomDuvoType profile;
        if (ParseLine(in.readLine(), &key, &profile)) {
            profiles_.insert(key, profile); // a later line of the same key wins
        }
    }
}

bool LaminationProfileStore::Save(const QString& mainFolder) const {
    if (mainFolder.isEmpty() || !QDir().mkpath(mainFolder)) {
        return false;
    }
    QSaveFile file(mainFolder + QLatin1Char('/') + fileName_);
    // Opened without Text, which on Windows would expand the "\n" in kLineEnd again and write CR
    // CR LF.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QTextStream out(&file);
    bool first = true;
    // An empty map still gives an empty file; Load then finds it and does not turn to the
    // fallback, so removed profiles do not come back.
    for (auto it = profiles_.cbegin(); it != profiles_.cend(); ++it) {
        if (!first) {
            out << kLineEnd;
        }
        first = false;
        out << LineOf(it.key(), it.value());
    }
    // The stream buffers its text, which must reach the file before commit closes and renames it.
    out.flush();
    return file.commit();
}
