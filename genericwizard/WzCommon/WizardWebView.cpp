/*
 * Prepares a web view once, before its pages load: it sets the fallback encoding and hooks a
 * script to the end of each successful load. The script collects the mixed text nodes first and
 * replaces them afterwards, so the tree walk is not disturbed by its own changes. Splitting on a
 * captured group keeps the Arabic runs among the pieces, so Latin text followed by Arabic becomes
 * two spans and empty pieces are dropped.
 */
#include "WizardWebView.h"

#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace wizard {

namespace {

// Splits the body's mixed text nodes into spans of Arabic-script text (with its spaces) and spans of the rest.
const char kSplitDirectionRuns[] = R"JS(
(function () {
    var arabic = "\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFF";
    var run = new RegExp("([" + arabic + "][" + arabic + "\\s]*)");
    var letter = new RegExp("[" + arabic + "]");
    var other = new RegExp("[^" + arabic + "\\s]");
    if (!document.body) { return 0; }
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null, false);
    var mixed = [];
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
        var tag = node.parentNode ? node.parentNode.nodeName : "";
        if (tag !== "SCRIPT" && tag !== "STYLE" && letter.test(node.data) && other.test(node.data)) {
            mixed.push(node);
        }
    }
    mixed.forEach(function (node) {
        var pieces = document.createDocumentFragment();
        node.data.split(run).forEach(function (text) {
            if (text.length > 0) {
                var span = document.createElement("span");
                span.textContent = text;
                pieces.appendChild(span);
            }
        });
        node.parentNode.replaceChild(pieces, node);
    });
    return mixed.length;
})();
)JS";

} // namespace

void PrepareWizardWebView(QWebView* view) {
    if (!view) {
        return;
    }
    view->settings()->setDefaultTextEncoding("utf-8");
    // The view is also the connection's context object, so the connection ends with it and the
    // captured pointer cannot outlive it.
    QObject::connect(view, &QWebView::loadFinished, view, [view](bool ok) {
        if (ok) {
            view->page()->mainFrame()->evaluateJavaScript(QString::fromUtf8(kSplitDirectionRuns));
        }
    });
}

} // namespace wizard
