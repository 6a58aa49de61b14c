/*
 * Binds to the PC/SC service at run time through a table of function pointers resolved by name.
 * Initialize has to succeed before Connect, which uses the pointers and the context it leaves
 * behind. The destructor undoes whatever was reached, even after an Initialize that stopped
 * halfway, judging by which handles are set.
 */
#include "PCSCDuvo.h"

#include "WizardSleep.h"

#include <platform/SystemFunctions.h>

#include <winscard.h>

namespace wizard {

namespace {

constexpr const char* kLibrary = "winscard.dll";
constexpr int kSettleMs = 150;

} // namespace

// decltype takes each signature from winscard.h without referring to the function itself, so these
// functions need no linking.
struct PCSCDuvo::EntryPoints {
    decltype(&SCardEstablishContext) establishContext = nullptr;
    decltype(&SCardReleaseContext) releaseContext = nullptr;
    decltype(&SCardListReaders) listReaders = nullptr;
    decltype(&SCardConnect) connect = nullptr;
    decltype(&SCardDisconnect) disconnect = nullptr;
    decltype(&SCardFreeMemory) freeMemory = nullptr;
    decltype(&SCardGetAttrib) getAttrib = nullptr;
    decltype(&SCardStatus) status = nullptr;
    decltype(&SCardTransmit) transmit = nullptr;
    decltype(&SCardBeginTransaction) beginTransaction = nullptr;
    decltype(&SCardEndTransaction) endTransaction = nullptr;
};

PCSCDuvo::PCSCDuvo() : entries_(new EntryPoints()) {}

PCSCDuvo::~PCSCDuvo() {
    // Card, context, library, in that order: the first two calls go through pointers into the
    // library, which must still be loaded. SCARD_LEAVE_CARD ends the connection without resetting
    // or ejecting the card.
    if (connected_ && entries_->disconnect(static_cast<SCARDHANDLE>(duvo_), SCARD_LEAVE_CARD) == SCARD_S_SUCCESS) {
        connected_ = false;
    }
    duvo_ = 0;
    if (context_ != 0) {
        entries_->releaseContext(static_cast<SCARDCONTEXT>(context_));
        context_ = 0;
    }
    if (library_) {
        platform::FreeSystemLibrary(library_);
        library_ = nullptr;
    }
    readerNames.clear();
    delete entries_;
}

bool PCSCDuvo::Initialize() {
    library_ = platform::LoadSystemLibrary(kLibrary);
    if (!library_) {
        return false;
    }
    const auto resolve = [this](auto& entry, const char* name) {
        // Inside the lambda decltype(entry) is a reference type, while the cast needs the plain
        // pointer type.
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
            platform::GetSystemLibraryFunction(library_, kLibrary, name));
        return entry != nullptr;
    };
    EntryPoints& e = *entries_;
    // All eleven are required, although the test uses only the first six.
    if (!resolve(e.establishContext, "SCardEstablishContext") || !resolve(e.releaseContext, "SCardReleaseContext") ||
        !resolve(e.listReaders, "SCardListReaders") || !resolve(e.connect, "SCardConnect") ||
        !resolve(e.disconnect, "SCardDisconnect") || !resolve(e.freeMemory, "SCardFreeMemory") ||
        !resolve(e.getAttrib, "SCardGetAttrib") || !resolve(e.status, "SCardStatus") ||
        !resolve(e.transmit, "SCardTransmit") || !resolve(e.beginTransaction, "SCardBeginTransaction") ||
        !resolve(e.endTransaction, "SCardEndTransaction")) {
        return false;
    }
    SCARDCONTEXT context = 0;
    if (e.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        return false;
    }
    context_ = static_cast<long>(context);
    char* names = nullptr;
    // SCARD_AUTOALLOCATE makes the service allocate the list and store its address in names, hence
    // the char** passed as char*; freeMemory has to give it back.
    DWORD length = SCARD_AUTOALLOCATE;
    if (e.listReaders(context, nullptr, reinterpret_cast<char*>(&names), &length) != SCARD_S_SUCCESS) {
        return false;
    }
    if (length > 0 && names && names[0] != '\0') {
        // A multi-string: texts each ended by a zero byte, the whole ended by an empty text.
        for (const char* name = names; *name != '\0' && name < names + length;
             name += std::char_traits<char>::length(name) + 1) {
            // With readers A and B the buffer holds A, 0, B, 0, 0: name starts at 0, moves to 2
            // and stops on the zero at 4.
            readerNames.emplace_back(name);
        }
    }
    e.freeMemory(context, names);
    return true;
}

bool PCSCDuvo::Connect(const std::string& reader) {
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    // Offering both protocols lets the service settle on one that the card supports.
    if (entries_->connect(static_cast<SCARDCONTEXT>(context_), reader.c_str(), SCARD_SHARE_SHARED,
                          SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol) != SCARD_S_SUCCESS) {
        return false;
    }
    duvo_ = static_cast<long>(card);
    connected_ = true;
    Sleep(kSettleMs);
    return true;
}

} // namespace wizard
