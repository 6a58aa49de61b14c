#pragma once
// The machine's print system: where CUPS is installed, every IPP printer of the program gets a driverless
// queue ("lpadmin -m everywhere"), named as the printer's resource (the spooler's name with "_" for what a
// queue name cannot hold) and described with the spooler's name, and loses it with the printer. Off unless
// the program is started with -o cups-queues=yes (the machine's CUPS) or -o cups-queues=HOST:PORT (another
// cupsd, for tests).
#include <string>

namespace kyvipp {

// Sets where the queues go: "" (none), "yes" (the machine's CUPS) or "host:port".
void SetCupsQueueServer(const std::string& server);

// The queue of a printer: added (or replaced) for its IPP URI, or deleted. Start lpadmin and return at once
// (lpadmin asks the printer for its attributes, which this program answers); its output goes to
// <root>/log/kyvipp-cups.log. Nothing when queues are off or lpadmin is not installed.
void AddCupsQueue(const std::string& queue, const std::string& description, const std::string& uri);
void DeleteCupsQueue(const std::string& queue);

} // namespace kyvipp
