/*
 * Makes a pages manager for the host, reading a null name or value list as empty; the result is
 * null when the allocation fails, and still needs Initialize.
 */
#include "PagesView1ManagerFactory.h"

#include "PagesView1Manager.h"

#include <new>

IPagesUIManager* PagesView1ManagerFactory::create(ITransversalServicesProvider* host, QStringList* names,
                                                  QStringList* values) {
    const QStringList noNames;
    return new (std::nothrow)
        PagesView1Manager(host, names != nullptr ? *names : noNames, values != nullptr ? *values : noNames);
}
