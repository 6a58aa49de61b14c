/*
 * Makes a new contents manager per call, treating null lists as empty.
 */
#include "ContentsUI1ManagerFactory.h"

#include "ContentsUI1Manager.h"

#include <new>

ITableOfContentUIManager* ContentsUI1ManagerFactory::create(ITransversalServicesProvider* host, QStringList* names,
                                                            QStringList* values) {
    const QStringList none;
    // Gives null when the object's memory cannot be allocated.
    return new (std::nothrow)
        ContentsUI1Manager(host, names != nullptr ? *names : none, values != nullptr ? *values : none);
}
