/*
 * Frames a print job with control sequences and passes its pages to the card being built. The
 * constructor puts the fixed entries for document, card and faces into the shared aggregator and
 * then creates the first card; newFace() hands each page to that card and replaces it once it
 * reports itself sent. The document head leaves with the first card, inside DuvoSupervisor, while
 * the tail is written by endDoc(), and only after a card was sent. The job stream therefore
 * depends on the calls coming in the order constructor, pages, endDoc().
 */
#include "supervisor/DocumentSupervisor.h"

#include "infra/Allocator.h"
#include "infra/EngineClock.h"
#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "platform/WinFormat.h"

namespace kyvgdi {
namespace {
constexpr char ESC = 27;
constexpr char CR = 13;

// Synchronisation marker numbers of the tagged sections.
enum Sync {
    kHeaderOpen = 1,
    kHeaderClose = 2,
    kDocOpen = 3,
    kDocClose = 4,
    kDuvoOpen = 5,
    kDuvoClose = 6,
    kFaceOpen = 9,
    kFaceClose = 10,
    kEnd = 11,
    kOptionOpen = 12,
    kOptionClose = 13
};
} // namespace

DocumentSupervisor::DocumentSupervisor(ExternalBufferAggregator* aggregator, MonochromeReaderSet* readers,
                                       IGDataOptions* docOptions, IGDataOptions* duvoOptions,
                                       IGDataOptions* frontFaceOptions, IGDataOptions* backFaceOptions,
                                       StdLGRectManager* sourceRectangles, MediaDefinition* media,
                                       MagCommandParserManager* magnetic)
    : aggregator_(aggregator), readers_(readers), docOptions_(docOptions), duvoOptions_(duvoOptions),
      frontFaceOptions_(frontFaceOptions), backFaceOptions_(backFaceOptions), sourceRectangles_(sourceRectangles),
      media_(media), magnetic_(magnetic) {
    if (aggregator == nullptr || readers == nullptr || docOptions == nullptr || duvoOptions == nullptr ||
        frontFaceOptions == nullptr || backFaceOptions == nullptr || media == nullptr || magnetic == nullptr) {
        throw NullException("[DocumentSupervisor::DocumentSupervisor] Null Object");
    }
    // Must run before newCard(): the DuvoSupervisor constructor adds the totals of the card and
    // face lists to its buffer size, so the entries have to be there already.
    insertStructure();
    newCard();
    rectangles_.debug();
    trace("[KYVERN UNIDRIVER][DocumentSupervisor::DocumentSupervisor] Exit constructor (prt:%lx)\r\n", this);
}

DocumentSupervisor::~DocumentSupervisor() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] Start destruction : DocumentSupervisor (%lx)\r\n", this);
    duvoSupervisor_.reset();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -DocumentSupervisor (%lx)\r\n", this);
}

void DocumentSupervisor::insertStructure() {
    // Inserts with true as the fifth argument, where the per-card magnetic block passes false.
    // These entries are inserted once for the whole document, so they have to outlast the
    // removeOnce() that follows each card.
    auto add = [this](int index, uint16_t key, const std::string& text) {
        aggregator_->insert(key, index, text.data(), text.size(), true, false);
    };
    using platform::WinFormat;
    const IGDataOptions& doc = *docOptions_;
    // Document head. Among equal keys the newest entry comes first: the three entries of the first key are
    // inserted last to first so that they read header opening, "Pps", "Pcla"/"Psid".
    if (doc.getOption(OptSpoolerSession) == 1) {
        add(kDocHead, 32536, WinFormat("%cPcla;1%c%cPsid;2%c", ESC, CR, ESC, CR));
    }
    if (doc.getOption(OptPrintStatusDisable) == 1) {
        add(kDocHead, 32536, WinFormat("%cPps;0;n%c", ESC, CR));
    }
    // Keys fall along the stream: the HEADER opening has 32536, its closing 1100, OPTION 1010 and
    // DOC 1000, so a new head entry needs a key that lands it in the right section. The clock is
    // read at construction, not when the head is sent.
    add(kDocHead, 32536,
        WinFormat("%cPsync;%d;0%c<HEADER>%cPsmgr;1%c%cPpws;%lu%c", ESC, kHeaderOpen, CR, ESC, CR, ESC,
                  EngineClock::now(), CR));
    add(kDocHead, 30000, WinFormat("%cPr;%d;t%c", ESC, doc.getOption(OptRibbon), CR));
    add(kDocHead, 29000,
        WinFormat("%cPwres;%d;%d;%d%c", ESC, frontFaceOptions_->getOption(OptDpiX),
                  frontFaceOptions_->getOption(OptDpiY), doc.getOption(OptRibbon), CR));
    add(kDocHead, 20560, WinFormat("%cPsk;%d%c", ESC, doc.getOption(OptMonochromeSpeed), CR));
    // One of the two entries goes in either way: the six values when the option is 1, otherwise
    // the d form.
    if (doc.getOption(OptIqla) == 1) {
        add(kDocHead, 20550,
            WinFormat("%cPiqla;a;e%c%cPiqla;%d;%d;%d;%d;%d;%d%c", ESC, CR, ESC, doc.getOption(OptIqlaBY),
                      doc.getOption(OptIqlaCY), doc.getOption(OptIqlaBM), doc.getOption(OptIqlaCM),
                      doc.getOption(OptIqlaBC), doc.getOption(OptIqlaCC), CR));
    } else {
        add(kDocHead, 20550, WinFormat("%cPiqla;a;d%c", ESC, CR));
    }
    // These options hold character codes, narrowed here for %c: 65 is sent as A, not as the digits
    // 65.
    const auto character = [](uint32_t v) { return static_cast<char>(v); };
    if (doc.getOption(OptMagCoercivity) != 0) {
        add(kDocHead, 20503, WinFormat("%cPmc;%c%c", ESC, character(doc.getOption(OptMagCoercivity)), CR));
    }
    static const uint32_t kTrackKeys[3] = {OptMagTrack1Encoding, OptMagTrack2Encoding, OptMagTrack3Encoding};
    // Track t + 1 gets key 20502 - t, so the tracks keep their order: 20502, 20501, 20500. An
    // encoding of 0 leaves its track's command out.
    for (int t = 0; t < 3; ++t) {
        if (doc.getOption(kTrackKeys[t]) != 0) {
            add(kDocHead, static_cast<uint16_t>(20502 - t),
                WinFormat("%cPmt;%d;%d%c", ESC, t + 1, doc.getOption(kTrackKeys[t]), CR));
        }
    }
    add(kDocHead, 20006, WinFormat("%cPeoic;k;%c%c", ESC, character(doc.getOption(OptDuvoPreloading)), CR));
    static const struct {
        uint16_t key;
        const char* format;
        uint32_t option;
    } kCharacterCommands[] = {{20005, "%cPkc;p;%c%c", OptFeederPosition},
                              {20004, "%cPkc;m;%c%c", OptFeederConfig},
                              {20003, "%cPcim;%c%c", OptInputTray},
                              {20002, "%cPcem;%c%c", OptOutputTray},
                              {20001, "%cPcrm;%c%c", OptRejectBox}};
    // An option of 0 means no command, so no zero character is put in the stream.
    for (const auto& command : kCharacterCommands) {
        if (doc.getOption(command.option) != 0) {
            add(kDocHead, command.key, WinFormat(command.format, ESC, character(doc.getOption(command.option)), CR));
        }
    }
    add(kDocHead, 1100, WinFormat("%cPsync;%d%c</HEADER>", ESC, kHeaderClose, CR));
    add(kDocHead, 1010,
        WinFormat("%cPsync;%d;1%c<OPTION Dpi=%dx%d>%cPsync;%d;0%c</OPTION>", ESC, kOptionOpen, CR,
                  frontFaceOptions_->getOption(OptDpiX), frontFaceOptions_->getOption(OptDpiY), ESC, kOptionClose, CR));
    // The option is reduced to 0 or 1, since any non-zero value counts as duplex, as in
    // DuvoSupervisor::newFace().
    add(kDocHead, 1000,
        WinFormat("%cPsync;%d;1%c<DOC Duplex=%d>%cPsync;%d;0%c", ESC, kDocOpen, CR,
                  duvoOptions_->getOption(OptDuplex) != 0 ? 1 : 0, ESC, kDocOpen, CR));
    // Document tail.
    add(kDocTail, 1000, WinFormat("%cPsync;%d;1%c</DOC>%cPsync;%d;0%c", ESC, kDocClose, CR, ESC, kDocClose, CR));
    if (doc.getOption(OptSpoolerSession) == 1) {
        // Counterpart of the Pcla and Psid entry in the head, under the same option. Key 999 sets
        // it between the DOC closing at 1000 and END at 500.
        add(kDocTail, 999, WinFormat("%cPcla;0%c%cPsid;0%c", ESC, CR, ESC, CR));
    }
    add(kDocTail, 500, WinFormat("%cPsync;%d;1%c<END>%cPsync;%d;0%c", ESC, kEnd, CR, ESC, kEnd, CR));
    // Card head and tail.
    add(kCardHead, 20000, WinFormat("%cPsync;%d;1%c<DUVO>%cPsync;%d;0%c", ESC, kDuvoOpen, CR, ESC, kDuvoOpen, CR));
    // The card's opening sequence follows its DUVO tag in falling keys, 20000, 15000, 10000; the
    // tail mirrors this, with Se at 10000 ahead of the DUVO closing at 1000.
    add(kCardHead, 15000, WinFormat("%cSs%c", ESC, CR));
    add(kCardHead, 10000, WinFormat("%cMr;s%c", ESC, CR));
    add(kCardTail, 10000, WinFormat("%cSe%c", ESC, CR));
    add(kCardTail, 1000, WinFormat("%cPsync;%d;1%c</DUVO>%cPsync;%d;0%c", ESC, kDuvoClose, CR, ESC, kDuvoClose, CR));
    // Face heads and tails.
    const std::string faceOpen =
        WinFormat("%cPsync;%d;1%c<FACE>%cPsync;%d;0%c", ESC, kFaceOpen, CR, ESC, kFaceOpen, CR);
    const std::string faceClose =
        WinFormat("%cPsync;%d;1%c</FACE>%cPsync;%d;0%c", ESC, kFaceClose, CR, ESC, kFaceClose, CR);
    const IGDataOptions* faces[2] = {frontFaceOptions_, backFaceOptions_};
    const int heads[2] = {kFrontHead, kBackHead};
    const int tails[2] = {kFrontTail, kBackTail};
    const char* starts[2] = {"%cSr%c", "%cSv%c"};
    const uint16_t firstKey[2] = {10004, 10003};
    for (int f = 0; f < 2; ++f) {
        add(heads[f], 20000, faceOpen);
        add(heads[f], 15000, WinFormat(starts[f], ESC, CR));
        // Four consecutive keys keep the settings in order: 10004 down to 10001 for the front,
        // 10003 down to 10000 for the back.
        add(heads[f], firstKey[f], WinFormat("%cPc;a;=;%d%c", ESC, faces[f]->getOption(OptColorContrast), CR));
        add(heads[f], firstKey[f] - 1, WinFormat("%cPl;a;=;%d%c", ESC, faces[f]->getOption(OptColorBrightness), CR));
        add(heads[f], firstKey[f] - 2, WinFormat("%cPc;k;=;%d%c", ESC, faces[f]->getOption(OptMonoContrast), CR));
        add(heads[f], firstKey[f] - 3, WinFormat("%cPc;o;=;%d%c", ESC, faces[f]->getOption(OptOverlayContrast), CR));
        add(tails[f], 1000, faceClose);
    }
}

void DocumentSupervisor::newCard() {
    // The old card holds a pointer to rectangles_, so it goes before create() rebuilds them from
    // the source.
    duvoSupervisor_.reset();
    rectangles_.create(sourceRectangles_);
    duvoSupervisor_ = std::make_unique<DuvoSupervisor>(duvoOptions_, frontFaceOptions_, backFaceOptions_, &rectangles_,
                                                       aggregator_, readers_, magnetic_, media_);
    // A new card knows nothing of an earlier setCopyCount(), so the count is handed over each
    // time.
    duvoSupervisor_->setCopyCount(copyCount_);
}

void DocumentSupervisor::setCopyCount(int count) {
    // Kept as given; DuvoSupervisor raises anything below 1 to 1.
    copyCount_ = count;
    trace("[KYVERN UNIDRIVER][DocumentSupervisor::setCopyCount] CopyCount: %d\r\n", count);
    if (duvoSupervisor_) {
        duvoSupervisor_->setCopyCount(count);
    }
}

bool DocumentSupervisor::newFace(const WriteFunction& write, void* handle, const uint8_t* bits, size_t size,
                                 uint32_t width, uint32_t height, int depth, bool last) {
    trace("[KYVERN UNIDRIVER][DocumentSupervisor::newFace] (prt:%lx)\r\n", this);
    if (!duvoSupervisor_) {
        trace("[KYVERN UNIDRIVER][DocumentSupervisor::newFace] WARNING - NULL duvoSupervisor (prt:%lx)\r\n", this);
        return false;
    }
    // Only kSent replaces the card. After kInProgress the same object must stay, because it holds
    // the processed front face while waiting for the back.
    switch (duvoSupervisor_->newFace(write, handle, bits, size, width, height, depth, last)) {
    case DuvoSupervisor::kError:
        trace("[KYVERN UNIDRIVER][DocumentSupervisor::newFace] (prt:%lx) - Error State \r\n", this);
        return false;
    case DuvoSupervisor::kInProgress:
        trace("[KYVERN UNIDRIVER][DocumentSupervisor::newFace] (prt:%lx) - InProgress State \r\n", this);
        return true;
    case DuvoSupervisor::kSent:
        trace("[KYVERN UNIDRIVER][DocumentSupervisor::newFace] (prt:%lx) - Sent State \r\n", this);
        duvoSent_ = true;
        newCard();
        return true;
    }
    trace("[KYVERN UNIDRIVER][DocumentSupervisor::newFace] (prt:%lx) - Undefined State \r\n", this);
    return true;
}

bool DocumentSupervisor::endDoc(const WriteFunction& write, void* handle) {
    trace("[KYVERN UNIDRIVER][DocumentSupervisor::endDoc] (prt:%lx)\r\n", this);
    // The head is written while a card is being sent, so a document without cards gets neither
    // head nor tail.
    if (!duvoSent_) {
        return true;
    }
    InternalBufferAggregator* tailList = aggregator_->get(kDocTail);
    if (tailList == nullptr || tailList->total() == 0) {
        return true;
    }
    const size_t size = tailList->total();
    uint8_t* tail = aggregator_->flatten(kDocTail);
    if (tail == nullptr) {
        return false;
    }
    // The document is complete only when its whole tail went out.
    const bool written = write && write(handle, tail, size) == size;
    Allocator::desalloc(tail);
    // duvoSent_ stays true, so it is the release that keeps a second endDoc() from writing the
    // tail again.
    aggregator_->release(kDocTail);
    return written;
}

} // namespace kyvgdi
