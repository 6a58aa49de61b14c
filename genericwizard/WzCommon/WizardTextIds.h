#pragma once
// The texts every wizard's Messages/Msg_xx.xml holds under the same identifiers.

namespace wizard::text {

// The printer-selection page's step title, and the title the first working step carries after it.
constexpr const char* kSelectionTitle = "70";
constexpr const char* kFirstStepTitle = "71";
// The wizard's help page.
constexpr const char* kHelp = "50";

} // namespace wizard::text
