#pragma once
// The parameter names the sheet widgets read from their item's lists, the names of the host helpers they ask
// for and the request parameter that names the printer. Each text has one constant, which every widget that
// reads it uses. Every name is compared exactly, case included ("buttonMinWitdth" of the card image chooser is
// spelt as the descriptions spell it).
//
// A name that ends in a number belongs to a numbered family (textID1, textID2 ...): the constant is the
// family's prefix, read with SheetUIParameters::Texts and Ints for a run from 1, or NumberedText and
// NumberedInt for one member. The prefix is a name of its own where a widget reads it bare ("textID",
// "textMinWidth", "itemWidth", "itemMinWidth", "imageID"). The families: textID, textMinWidth, textWidth,
// itemWidth, itemMinWidth, internalBottomSpacing, imageID, fctParam, helpLinkID, fctTextID, orientationBitmapID,
// bitmapID, bitmapDescriptionTextID and dialogImageID.

namespace sheetui {

// The top widget's box and the boxes of its items.
namespace layout {
inline constexpr const char kTopSpacing[] = "topSpacing";
inline constexpr const char kBottomSpacing[] = "bottomSpacing";
inline constexpr const char kLeftSpacing[] = "leftSpacing";
inline constexpr const char kRightSpacing[] = "rightSpacing";
inline constexpr const char kMinWidth[] = "minWidth";
inline constexpr const char kHasFixedSize[] = "hasFixedSize";
inline constexpr const char kDefaultTextColor[] = "defaultTextColor";
inline constexpr const char kIsMinResMode[] = "isMinResMode";
inline constexpr const char kIsFixedMinResManaged[] = "isFixedMinResManaged";
inline constexpr const char kInternalLeftSpacing[] = "internalLeftSpacing";
inline constexpr const char kInternalBottomSpacing[] = "internalBottomSpacing";
inline constexpr const char kItemHasFixedSize[] = "itemHasFixedSize";
inline constexpr const char kItemWidth[] = "itemWidth";
inline constexpr const char kItemMinWidth[] = "itemMinWidth";
inline constexpr const char kItem1HasFixedSize[] = "item1HasFixedSize";
inline constexpr const char kItem1Width[] = "item1Width";
inline constexpr const char kItem2HasFixedSize[] = "item2HasFixedSize";
inline constexpr const char kItem2Width[] = "item2Width";
inline constexpr const char kListHeight[] = "listHeight";
} // namespace layout

// The setting a widget shows or edits.
namespace setting {
inline constexpr const char kSettingKey[] = "SettingKey";
inline constexpr const char kAllowedValues[] = "AllowedValues";
inline constexpr const char kDefaultValue[] = "DefaultValue";
inline constexpr const char kShowBindState[] = "showBindState";
inline constexpr const char kBindTextID[] = "bindTextID";
inline constexpr const char kInvertedValues[] = "invertedValues";
inline constexpr const char kMinUserRight[] = "minUserRight";
} // namespace setting

// The printer information a widget reads or checks.
namespace info {
inline constexpr const char kFunctionID[] = "FunctionID";
inline constexpr const char kGroupInfoKeyID[] = "groupInfoKeyID";
inline constexpr const char kInfoKeyID[] = "infoKeyID";
inline constexpr const char kHasOptionChecking[] = "hasOptionChecking";
inline constexpr const char kOptionCheckingInfoKeyIDList[] = "optionCheckingInfoKeyIDList";
} // namespace info

// The texts a widget shows, its title and the sizes of its labels.
namespace text {
inline constexpr const char kTextID[] = "textID";
inline constexpr const char kTextMinWidth[] = "textMinWidth";
inline constexpr const char kTextWidth[] = "textWidth";
inline constexpr const char kTextMinHeight[] = "textMinHeight";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kTitleWidth[] = "titleWidth";
inline constexpr const char kIsTitleRightAligned[] = "isTitleRightAligned";
inline constexpr const char kLabelMinWidth[] = "labelMinWidth";
inline constexpr const char kLabel1MinWidth[] = "label1MinWidth";
inline constexpr const char kLabel2MinWidth[] = "label2MinWidth";
} // namespace text

// Buttons and entry fields.
namespace control {
inline constexpr const char kButtonTextID[] = "buttonTextID";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kButton1MinWidth[] = "button1MinWidth";
inline constexpr const char kButton2MinWidth[] = "button2MinWidth";
inline constexpr const char kButton3MinWidth[] = "button3MinWidth";
inline constexpr const char kLineEditWidth[] = "lineEditWidth";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kLineEditInputMask[] = "lineEditInputMask";
} // namespace control

// Pictures.
namespace image {
inline constexpr const char kImageID[] = "imageID";
inline constexpr const char kImageWidth[] = "imageWidth";
inline constexpr const char kImageHeight[] = "imageHeight";
inline constexpr const char kImage1Width[] = "image1Width";
inline constexpr const char kImage1Height[] = "image1Height";
inline constexpr const char kImage2Width[] = "image2Width";
inline constexpr const char kImage2Height[] = "image2Height";
inline constexpr const char kIsImage2Scaled[] = "isImage2Scaled";
} // namespace image

// What the device-action widgets run and show beside their buttons.
namespace action {
inline constexpr const char kHasDirectCommunication[] = "hasDirectCommunication";
inline constexpr const char kFctParam[] = "fctParam";
inline constexpr const char kHasHelpLink[] = "hasHelpLink";
inline constexpr const char kHelpLinkID[] = "helpLinkID";
inline constexpr const char kHasTextArea[] = "hasTextArea";
inline constexpr const char kTextAreaMinWidth[] = "textAreaMinWidth";
inline constexpr const char kTextAreaMinHeight[] = "textAreaMinHeight";
inline constexpr const char kTextAreaID[] = "textAreaID";
inline constexpr const char kHasImageArea[] = "hasImageArea";
inline constexpr const char kImageAreaMinWidth[] = "imageAreaMinWidth";
inline constexpr const char kImageAreaMinHeight[] = "imageAreaMinHeight";
inline constexpr const char kImageAreaID[] = "imageAreaID";
inline constexpr const char kStandAloneFuncMode[] = "standAloneFuncMode";
} // namespace action

// The standby sheets' two delays.
namespace standby {
inline constexpr const char kMinSleepMode[] = "minSleepMode";
inline constexpr const char kMaxSleepMode[] = "maxSleepMode";
inline constexpr const char kSleepModeDefaultState[] = "sleepModeDefaultState";
inline constexpr const char kSleepModeDefaultValue[] = "sleepModeDefaultValue";
inline constexpr const char kMinStandby[] = "minStandby";
inline constexpr const char kMaxStandby[] = "maxStandby";
inline constexpr const char kStandbyDefaultState[] = "standbyDefaultState";
inline constexpr const char kStandbyDefaultValue[] = "standbyDefaultValue";
} // namespace standby

// Names that one widget reads.

namespace title01 {
inline constexpr const char kIsTitleCentered[] = "isTitleCentered";
inline constexpr const char kHasRefreshButton[] = "hasRefreshButton";
inline constexpr const char kRefreshButtonImageID[] = "refreshButtonImageID";
inline constexpr const char kRefreshButtonTextID[] = "refreshButtonTextID";
inline constexpr const char kRefreshButtonFunctionID[] = "refreshButtonFunctionID";
inline constexpr const char kGroupInfoKeyIDList[] = "groupInfoKeyIDList";
inline constexpr const char kFctTextID[] = "fctTextID";
inline constexpr const char kHasImage[] = "hasImage";
inline constexpr const char kIsImageScaled[] = "isImageScaled";
} // namespace title01

namespace container02 {
inline constexpr const char kItemHasFixedHeight[] = "itemHasFixedHeight";
inline constexpr const char kItemHeight[] = "itemHeight";
} // namespace container02

namespace checkBox01 {
inline constexpr const char kAlwaysGrayed[] = "alwaysGrayed";
inline constexpr const char kHasOrientationBitmap[] = "hasOrientationBitmap";
inline constexpr const char kOrientationBitmapID[] = "orientationBitmapID";
inline constexpr const char kOrientationSettingKey[] = "orientationSettingKey";
} // namespace checkBox01

namespace comboBox01 {
inline constexpr const char kHasDescription[] = "hasDescription";
inline constexpr const char kDescriptionMinHeight[] = "descriptionMinHeight";
inline constexpr const char kHasCustomList[] = "hasCustomList";
inline constexpr const char kCustomListItems[] = "customListItems";
inline constexpr const char kCustomListTextID[] = "customListTextID";
inline constexpr const char kHasDuplexPresetFct[] = "hasDuplexPresetFct";
inline constexpr const char kRibbonFile[] = "ribbonFile";
inline constexpr const char kRibbonKey[] = "ribbonKey";
inline constexpr const char kEmptyListTextID[] = "emptyListTextID";
} // namespace comboBox01

namespace label01 {
inline constexpr const char kIsLayoutWithNoRtL[] = "isLayoutWithNoRtL";
inline constexpr const char kSecondSettingKey[] = "SecondSettingKey";
inline constexpr const char kHasConditionValueForShowingSecondKey[] = "hasConditionValueForShowingSecondKey";
inline constexpr const char kConditionValueForShowingSecondKey[] = "conditionValueForShowingSecondKey";
} // namespace label01

namespace label02 {
inline constexpr const char kDataWidth[] = "dataWidth";
inline constexpr const char kHasEndText[] = "hasEndText";
inline constexpr const char kEndTextID[] = "endTextID";
inline constexpr const char kEndTextMinWidth[] = "endTextMinWidth";
} // namespace label02

namespace slider01 {
inline constexpr const char kHasSlider[] = "hasSlider";
inline constexpr const char kSliderMinWidth[] = "sliderMinWidth";
inline constexpr const char kHasLineEdit[] = "hasLineEdit";
inline constexpr const char kHasBitmap[] = "hasBitmap";
inline constexpr const char kBitmapID[] = "bitmapID";
inline constexpr const char kBitmapWidth[] = "bitmapWidth";
inline constexpr const char kBitmapHeight[] = "bitmapHeight";
inline constexpr const char kHasBitmapDescription[] = "hasBitmapDescription";
inline constexpr const char kBitmapDescriptionTextID[] = "bitmapDescriptionTextID";
inline constexpr const char kTextLabelMinWidth[] = "textLabelMinWidth";
inline constexpr const char kImageTextLabelMinWidth[] = "imageTextLabelMinWidth";
} // namespace slider01

namespace mag01 {
inline constexpr const char kLineEditRegExp[] = "lineEditRegExp";
} // namespace mag01

namespace fwUpdate01 {
inline constexpr const char kFileMask[] = "fileMask";
} // namespace fwUpdate01

namespace duvo01 {
inline constexpr const char kButtonMinWitdth[] = "buttonMinWitdth";
inline constexpr const char kRealImageWidth[] = "realImageWidth";
inline constexpr const char kRealImageHeight[] = "realImageHeight";
} // namespace duvo01

namespace spacer01 {
inline constexpr const char kSpacerHeight[] = "spacerHeight";
} // namespace spacer01

namespace image01 {
inline constexpr const char kIsScaled[] = "isScaled";
inline constexpr const char kIsCentered[] = "isCentered";
} // namespace image01

namespace lamination01 {
inline constexpr const char kDialogImageID[] = "dialogImageID";
inline constexpr const char kDialogWidth[] = "dialogWidth";
inline constexpr const char kDialogHeight[] = "dialogHeight";
inline constexpr const char kDialogMinTextHeight[] = "dialogMinTextHeight";
inline constexpr const char kDialogValidator[] = "dialogValidator";
inline constexpr const char kCustomDuvoTypeFilename[] = "customDuvoTypeFilename";
} // namespace lamination01

namespace lamination02 {
inline constexpr const char kContainerTopSpacing[] = "containerTopSpacing";
inline constexpr const char kContainerBottomSpacing[] = "containerBottomSpacing";
inline constexpr const char kContainerLeftSpacing[] = "containerLeftSpacing";
inline constexpr const char kContainerRightSpacing[] = "containerRightSpacing";
inline constexpr const char kContainerWidth[] = "containerWidth";
inline constexpr const char kContainerHeight[] = "containerHeight";
inline constexpr const char kStatusLeftSpacing[] = "statusLeftSpacing";
inline constexpr const char kStatusImageID[] = "statusImageID";
inline constexpr const char kStatusTextID[] = "statusTextID";
} // namespace lamination02

// The text entry dialog's own list, which the laminator sheet fills in for it.
namespace inputTextDialog {
inline constexpr const char kBackgroundImageID[] = "InputTextDlgBgImageID";
inline constexpr const char kBackgroundImageIDRtL[] = "InputTextDlgBgImageIDRtL";
inline constexpr const char kTitle[] = "InputTextDlgTextTitle";
inline constexpr const char kPromptTextID[] = "InputTextDlgTextID2";
inline constexpr const char kOkTextID[] = "InputTextDlgTextID3";
inline constexpr const char kCancelTextID[] = "InputTextDlgTextID4";
inline constexpr const char kTextColor[] = "DefaultTextColor";
inline constexpr const char kWidth[] = "InputTextDlgWidth";
inline constexpr const char kValidator[] = "InputTextValidator";
inline constexpr const char kHeight[] = "InputTextDlgHeight";
inline constexpr const char kPromptMinHeight[] = "InputTextDlgTextMinHeight";
} // namespace inputTextDialog

// Host helpers, asked of the host context by these names.
namespace helper {
inline constexpr const char kPrinterItem[] = "PrinterItemHelper";
inline constexpr const char kPrinterUserRight[] = "PrinterUserRightHelper";
inline constexpr const char kSettingsTranslation[] = "SettingsTranslationHelper";
inline constexpr const char kWaitDialog[] = "WaitDialogHelper";
} // namespace helper

// The parameter of a printer function request that names the printer.
namespace request {
inline constexpr const char kPrinterName[] = "printerName";
} // namespace request

} // namespace sheetui
