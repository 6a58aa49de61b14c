#pragma once
// Where a wizard's program shell differs from the cleaning wizards' one: how many pages its list holds, whether
// it serves a printer named at start, and whether the user-rights test ends its initialisation. A wizard's
// program sets them on its frame before Initialize.
struct WizardShellOptions {
    // Pages of the list with and without the printer-selection page.
    int pagesWithSelection = 7;
    int pagesWithoutSelection = 6;
    // The wizard picks its printer on a page of its own: it starts only when the printer-selection page is off
    // and no printer is named; no driver type or link is looked up at start.
    bool withoutPrinter = false;
    // The rights test runs last; too few rights show a warning box and refuse the start.
    bool checkRights = false;
};
