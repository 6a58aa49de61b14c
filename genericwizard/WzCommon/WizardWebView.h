#pragma once
// What every web view of the wizards needs before it shows a page: the pages' text encoding, and right-to-left
// lines that the web engine lays out as wide as they are drawn.
class QWebView;

namespace wizard {

// Reads pages that declare no charset as UTF-8 and, on each loaded page, puts every run of Arabic-script text
// that shares a text node with other characters (digits, Latin, punctuation) in an element of its own. The
// engine measures a right-aligned line whose text node holds several direction runs too narrow and draws its
// first words past the view's edge; one run per node is measured as drawn.
void PrepareWizardWebView(QWebView* view);

} // namespace wizard
