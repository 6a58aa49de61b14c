/*
 * Prepares resources, logging and translation before the window is built, and ties the raw
 * processor's tables to an object's lifetime.
 */
#include "Application.h"

#include "kyvprn/processor/raw/DefaultTables.h"

#include "MessageLog.h"

#include "c-api/kyvern.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

// The compiled-in resources (images, translations) of the tool's static core.
static void initResources() {
    // Stays outside the namespace, as the macro requires; without it the linker may drop resources
    // of a static library.
    Q_INIT_RESOURCE(updatestation);
}

namespace updatestation {

bool startUp(QTranslator* translator, const QLocale& locale) {
    // Must come first: the translation is loaded from these resources.
    initResources();
    qInstallMessageHandler(messageHandler);
    kyvern_log_set_level(1);
    QDir().mkpath(logFolder());
    kyvern_log_set_path((logFolder() + "/LibKyvern.log").toLocal8Bit().constData());
    // On failure the logging set up above stays in force.
    if (!translator->load(locale, QString(), QString(), ":/i18n")) {
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

ProcessorTables::ProcessorTables() {
    kyvprn::processor::raw::buildDefaultTables();
}

ProcessorTables::~ProcessorTables() {
    kyvprn::processor::raw::releaseDefaultTables();
}

} // namespace updatestation
