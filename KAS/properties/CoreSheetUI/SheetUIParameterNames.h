#pragma once
// The parameter names the sheet widgets read from their item's lists, and the names of the host helpers they
// ask for. Every name is compared exactly, case included ("buttonMinWitdth" of the card image chooser is
// spelt as the descriptions spell it). A name that several widgets read has one constant per widget, with
// the same text.

namespace sheetui {

// Read by every widget that has them, through these constants only.
namespace param {
inline constexpr const char kTopSpacing[] = "topSpacing";
inline constexpr const char kBottomSpacing[] = "bottomSpacing";
inline constexpr const char kLeftSpacing[] = "leftSpacing";
inline constexpr const char kRightSpacing[] = "rightSpacing";
inline constexpr const char kShowBindState[] = "showBindState";
inline constexpr const char kMinWidth[] = "minWidth";
inline constexpr const char kHasFixedSize[] = "hasFixedSize";
inline constexpr const char kDefaultTextColor[] = "defaultTextColor";
inline constexpr const char kIsFixedMinResManaged[] = "isFixedMinResManaged";
inline constexpr const char kIsMinResMode[] = "isMinResMode";
inline constexpr const char kAllowedValues[] = "AllowedValues";
inline constexpr const char kDefaultValue[] = "DefaultValue";
inline constexpr const char kBindTextID[] = "bindTextID";
inline constexpr const char kMinUserRight[] = "minUserRight";
inline constexpr const char kHasTextArea[] = "hasTextArea";
inline constexpr const char kTextAreaMinWidth[] = "textAreaMinWidth";
inline constexpr const char kTextAreaMinHeight[] = "textAreaMinHeight";
inline constexpr const char kTextAreaID[] = "textAreaID";
inline constexpr const char kHasImageArea[] = "hasImageArea";
inline constexpr const char kImageAreaMinWidth[] = "imageAreaMinWidth";
inline constexpr const char kImageAreaMinHeight[] = "imageAreaMinHeight";
inline constexpr const char kImageAreaID[] = "imageAreaID";
} // namespace param

// IntSheetUIManager.
namespace integer {
inline constexpr const char kAllowedValues[] = "AllowedValues";
inline constexpr const char kDefaultValue[] = "DefaultValue";
} // namespace integer

// Title01SheetUIManager.
namespace title01 {
inline constexpr const char kTextID[] = "textID";
inline constexpr const char kIsTitleCentered[] = "isTitleCentered";
inline constexpr const char kHasRefreshButton[] = "hasRefreshButton";
inline constexpr const char kRefreshButtonImageID[] = "refreshButtonImageID";
inline constexpr const char kRefreshButtonTextID[] = "refreshButtonTextID";
inline constexpr const char kRefreshButtonFunctionID[] = "refreshButtonFunctionID";
inline constexpr const char kGroupInfoKeyIDList[] = "groupInfoKeyIDList";
inline constexpr const char kFctTextID1[] = "fctTextID1";
inline constexpr const char kFctTextID2[] = "fctTextID2";
inline constexpr const char kFctTextID3[] = "fctTextID3";
inline constexpr const char kHasImage[] = "hasImage";
inline constexpr const char kImageID[] = "imageID";
inline constexpr const char kIsImageScaled[] = "isImageScaled";
inline constexpr const char kImageHeight[] = "imageHeight";
inline constexpr const char kImageWidth[] = "imageWidth";
inline constexpr const char kFctTextID4[] = "fctTextID4";
} // namespace title01

// Container01SheetUIManager.
namespace container01 {
inline constexpr const char kItemHasFixedSize[] = "itemHasFixedSize";
inline constexpr const char kItemWidth[] = "itemWidth";
inline constexpr const char kTextID[] = "textID";
} // namespace container01

// Radio01SheetUIManager.
namespace radio01 {
inline constexpr const char kSettingKey[] = "SettingKey";
} // namespace radio01

// CheckBox01SheetUIManager.
namespace checkBox01 {
inline constexpr const char kTextID[] = "textID";
inline constexpr const char kAlwaysGrayed[] = "alwaysGrayed";
inline constexpr const char kInvertedValues[] = "invertedValues";
inline constexpr const char kHasOrientationBitmap[] = "hasOrientationBitmap";
inline constexpr const char kOrientationBitmapID1[] = "orientationBitmapID1";
inline constexpr const char kOrientationBitmapID2[] = "orientationBitmapID2";
inline constexpr const char kOrientationBitmapID3[] = "orientationBitmapID3";
inline constexpr const char kOrientationBitmapID4[] = "orientationBitmapID4";
inline constexpr const char kOrientationSettingKey[] = "orientationSettingKey";
inline constexpr const char kTextMinWidth[] = "textMinWidth";
} // namespace checkBox01

// ComboBox01SheetUIManager.
namespace comboBox01 {
inline constexpr const char kItemHasFixedSize[] = "itemHasFixedSize";
inline constexpr const char kItemWidth[] = "itemWidth";
inline constexpr const char kSettingKey[] = "SettingKey";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kHasDescription[] = "hasDescription";
inline constexpr const char kDescriptionMinHeight[] = "descriptionMinHeight";
inline constexpr const char kHasCustomList[] = "hasCustomList";
inline constexpr const char kCustomListItems[] = "customListItems";
inline constexpr const char kCustomListTextID[] = "customListTextID";
inline constexpr const char kHasDuplexPresetFct[] = "hasDuplexPresetFct";
inline constexpr const char kRibbonFile[] = "ribbonFile";
inline constexpr const char kRibbonKey[] = "ribbonKey";
} // namespace comboBox01

// Label01SheetUIManager.
namespace label01 {
inline constexpr const char kSettingKey[] = "SettingKey";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kFunctionID[] = "FunctionID";
inline constexpr const char kGroupInfoKeyID[] = "groupInfoKeyID";
inline constexpr const char kInfoKeyID[] = "infoKeyID";
inline constexpr const char kIsTitleRightAligned[] = "isTitleRightAligned";
inline constexpr const char kIsLayoutWithNoRtL[] = "isLayoutWithNoRtL";
inline constexpr const char kSecondSettingKey[] = "SecondSettingKey";
inline constexpr const char kHasConditionValueForShowingSecondKey[] = "hasConditionValueForShowingSecondKey";
inline constexpr const char kConditionValueForShowingSecondKey[] = "conditionValueForShowingSecondKey";
} // namespace label01

// Label02SheetUIManager.
namespace label02 {
inline constexpr const char kSettingKey[] = "SettingKey";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kFunctionID[] = "FunctionID";
inline constexpr const char kGroupInfoKeyID[] = "groupInfoKeyID";
inline constexpr const char kInfoKeyID[] = "infoKeyID";
inline constexpr const char kIsTitleRightAligned[] = "isTitleRightAligned";
inline constexpr const char kDataWidth[] = "dataWidth";
inline constexpr const char kHasEndText[] = "hasEndText";
inline constexpr const char kEndTextID[] = "endTextID";
inline constexpr const char kEndTextMinWidth[] = "endTextMinWidth";
} // namespace label02

// Slider01SheetUIManager.
namespace slider01 {
inline constexpr const char kItem1HasFixedSize[] = "item1HasFixedSize";
inline constexpr const char kItem1Width[] = "item1Width";
inline constexpr const char kItem2HasFixedSize[] = "item2HasFixedSize";
inline constexpr const char kItem2Width[] = "item2Width";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kHasSlider[] = "hasSlider";
inline constexpr const char kSliderMinWidth[] = "sliderMinWidth";
inline constexpr const char kHasLineEdit[] = "hasLineEdit";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kLineEditInputMask[] = "lineEditInputMask";
inline constexpr const char kHasBitmap[] = "hasBitmap";
inline constexpr const char kBitmapID1[] = "bitmapID1";
inline constexpr const char kBitmapID2[] = "bitmapID2";
inline constexpr const char kBitmapWidth[] = "bitmapWidth";
inline constexpr const char kBitmapHeight[] = "bitmapHeight";
inline constexpr const char kHasBitmapDescription[] = "hasBitmapDescription";
inline constexpr const char kBitmapDescriptionTextID1[] = "bitmapDescriptionTextID1";
inline constexpr const char kBitmapDescriptionTextID2[] = "bitmapDescriptionTextID2";
inline constexpr const char kTextLabelMinWidth[] = "textLabelMinWidth";
inline constexpr const char kImageTextLabelMinWidth[] = "imageTextLabelMinWidth";
inline constexpr const char kInvertedValues[] = "invertedValues";
} // namespace slider01

// Area01SheetUIManager.
namespace area01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kLineEditWidth[] = "lineEditWidth";
inline constexpr const char kLineEditInputMask[] = "lineEditInputMask";
inline constexpr const char kListHeight[] = "listHeight";
inline constexpr const char kTextID8[] = "textID8";
} // namespace area01

// Mag01SheetUIManager.
namespace mag01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kLineEditWidth[] = "lineEditWidth";
inline constexpr const char kLineEditRegExp[] = "lineEditRegExp";
} // namespace mag01

// SpecialButton01SheetUIManager.
namespace specialButton01 {
inline constexpr const char kFunctionID[] = "FunctionID";
inline constexpr const char kButtonTextID[] = "buttonTextID";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kFctParam1[] = "fctParam1";
inline constexpr const char kFctParam2[] = "fctParam2";
inline constexpr const char kHasHelpLink[] = "hasHelpLink";
inline constexpr const char kHelpLinkID1[] = "helpLinkID1";
inline constexpr const char kFctParam3[] = "fctParam3";
inline constexpr const char kFctParam4[] = "fctParam4";
inline constexpr const char kFctParam5[] = "fctParam5";
inline constexpr const char kFctParam6[] = "fctParam6";
inline constexpr const char kHelpLinkID2[] = "helpLinkID2";
inline constexpr const char kFctParam7[] = "fctParam7";
inline constexpr const char kGroupInfoKeyID[] = "groupInfoKeyID";
inline constexpr const char kInfoKeyID[] = "infoKeyID";
inline constexpr const char kHasOptionChecking[] = "hasOptionChecking";
inline constexpr const char kOptionCheckingInfoKeyIDList[] = "optionCheckingInfoKeyIDList";
inline constexpr const char kFctParam8[] = "fctParam8";
inline constexpr const char kFctParam9[] = "fctParam9";
inline constexpr const char kFctParam10[] = "fctParam10";
inline constexpr const char kFctParam11[] = "fctParam11";
inline constexpr const char kFctParam12[] = "fctParam12";
} // namespace specialButton01

// CmdPrompting01SheetUIManager.
namespace cmdPrompting01 {
inline constexpr const char kHasDirectCommunication[] = "hasDirectCommunication";
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kLabelMinWidth[] = "labelMinWidth";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kButton1MinWidth[] = "button1MinWidth";
inline constexpr const char kButton2MinWidth[] = "button2MinWidth";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextID9[] = "textID9";
} // namespace cmdPrompting01

// FwUpdate01SheetUIManager.
namespace fwUpdate01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kButton1MinWidth[] = "button1MinWidth";
inline constexpr const char kButton2MinWidth[] = "button2MinWidth";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kFileMask[] = "fileMask";
} // namespace fwUpdate01

// MagPrompting01SheetUIManager.
namespace magPrompting01 {
inline constexpr const char kHasDirectCommunication[] = "hasDirectCommunication";
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextID9[] = "textID9";
inline constexpr const char kTextID10[] = "textID10";
inline constexpr const char kTextID11[] = "textID11";
inline constexpr const char kLabelMinWidth[] = "labelMinWidth";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kButton1MinWidth[] = "button1MinWidth";
inline constexpr const char kButton2MinWidth[] = "button2MinWidth";
inline constexpr const char kButton3MinWidth[] = "button3MinWidth";
inline constexpr const char kTextID12[] = "textID12";
inline constexpr const char kTextID13[] = "textID13";
inline constexpr const char kTextID14[] = "textID14";
inline constexpr const char kHasOptionChecking[] = "hasOptionChecking";
inline constexpr const char kOptionCheckingInfoKeyIDList[] = "optionCheckingInfoKeyIDList";
} // namespace magPrompting01

// List01SheetUIManager.
namespace list01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kFunctionID[] = "FunctionID";
inline constexpr const char kGroupInfoKeyID[] = "groupInfoKeyID";
inline constexpr const char kInfoKeyID[] = "infoKeyID";
inline constexpr const char kListHeight[] = "listHeight";
} // namespace list01

// Duvo01SheetUIManager.
namespace duvo01 {
inline constexpr const char kButtonTextID[] = "buttonTextID";
inline constexpr const char kButtonMinWitdth[] = "buttonMinWitdth";
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kRealImageWidth[] = "realImageWidth";
inline constexpr const char kRealImageHeight[] = "realImageHeight";
inline constexpr const char kTextID3[] = "textID3";
} // namespace duvo01

// Spacer01SheetUIManager.
namespace spacer01 {
inline constexpr const char kSpacerHeight[] = "spacerHeight";
} // namespace spacer01

// Image01SheetUIManager.
namespace image01 {
inline constexpr const char kImageID[] = "imageID";
inline constexpr const char kIsScaled[] = "isScaled";
inline constexpr const char kImageHeight[] = "imageHeight";
inline constexpr const char kImageWidth[] = "imageWidth";
inline constexpr const char kIsCentered[] = "isCentered";
} // namespace image01

// HtmlLink01SheetUIManager.
namespace htmlLink01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
} // namespace htmlLink01

// Container02SheetUIManager.
namespace container02 {
inline constexpr const char kItemHasFixedSize[] = "itemHasFixedSize";
inline constexpr const char kItemWidth[] = "itemWidth";
inline constexpr const char kItemHasFixedHeight[] = "itemHasFixedHeight";
inline constexpr const char kItemHeight[] = "itemHeight";
} // namespace container02

// SupervisedRibbon01SheetUIManager.
namespace supervisedRibbon01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextID9[] = "textID9";
inline constexpr const char kLabel1MinWidth[] = "label1MinWidth";
inline constexpr const char kLabel2MinWidth[] = "label2MinWidth";
inline constexpr const char kInternalLeftSpacing[] = "internalLeftSpacing";
inline constexpr const char kImageID[] = "imageID";
inline constexpr const char kTextID10[] = "textID10";
inline constexpr const char kTextID11[] = "textID11";
inline constexpr const char kTextID12[] = "textID12";
} // namespace supervisedRibbon01

// PrintHeadRpl01SheetUIManager.
namespace printHeadRpl01 {
inline constexpr const char kButtonTextID[] = "buttonTextID";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kLabelMinWidth[] = "labelMinWidth";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kTextID6[] = "textID6";
} // namespace printHeadRpl01

// Standby01SheetUIManager.
namespace standby01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextID9[] = "textID9";
inline constexpr const char kTextID10[] = "textID10";
inline constexpr const char kTextID11[] = "textID11";
inline constexpr const char kTextID12[] = "textID12";
inline constexpr const char kTextID13[] = "textID13";
inline constexpr const char kTextID14[] = "textID14";
inline constexpr const char kTextID15[] = "textID15";
inline constexpr const char kInternalLeftSpacing[] = "internalLeftSpacing";
inline constexpr const char kTextMinWidth1[] = "textMinWidth1";
inline constexpr const char kTextMinWidth2[] = "textMinWidth2";
inline constexpr const char kTextMinWidth3[] = "textMinWidth3";
inline constexpr const char kTextMinWidth4[] = "textMinWidth4";
inline constexpr const char kTextMinWidth5[] = "textMinWidth5";
inline constexpr const char kTextMinWidth6[] = "textMinWidth6";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kTextMinHeight[] = "textMinHeight";
inline constexpr const char kInternalBottomSpacing1[] = "internalBottomSpacing1";
inline constexpr const char kInternalBottomSpacing2[] = "internalBottomSpacing2";
inline constexpr const char kMinSleepMode[] = "minSleepMode";
inline constexpr const char kMaxSleepMode[] = "maxSleepMode";
inline constexpr const char kMinStandby[] = "minStandby";
inline constexpr const char kMaxStandby[] = "maxStandby";
inline constexpr const char kSleepModeDefaultState[] = "sleepModeDefaultState";
inline constexpr const char kSleepModeDefaultValue[] = "sleepModeDefaultValue";
inline constexpr const char kStandbyDefaultState[] = "standbyDefaultState";
inline constexpr const char kStandbyDefaultValue[] = "standbyDefaultValue";
inline constexpr const char kTextID16[] = "textID16";
inline constexpr const char kItemMinWidth[] = "itemMinWidth";
} // namespace standby01

// Standby02SheetUIManager.
namespace standby02 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID11[] = "textID11";
inline constexpr const char kTextID13[] = "textID13";
inline constexpr const char kTextID14[] = "textID14";
inline constexpr const char kTextID15[] = "textID15";
inline constexpr const char kInternalLeftSpacing[] = "internalLeftSpacing";
inline constexpr const char kTextMinWidth2[] = "textMinWidth2";
inline constexpr const char kTextMinWidth3[] = "textMinWidth3";
inline constexpr const char kTextMinWidth4[] = "textMinWidth4";
inline constexpr const char kTextMinWidth5[] = "textMinWidth5";
inline constexpr const char kTextMinWidth6[] = "textMinWidth6";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kTextMinHeight[] = "textMinHeight";
inline constexpr const char kInternalBottomSpacing1[] = "internalBottomSpacing1";
inline constexpr const char kInternalBottomSpacing2[] = "internalBottomSpacing2";
inline constexpr const char kMinStandby[] = "minStandby";
inline constexpr const char kMaxStandby[] = "maxStandby";
inline constexpr const char kStandbyDefaultState[] = "standbyDefaultState";
inline constexpr const char kStandbyDefaultValue[] = "standbyDefaultValue";
inline constexpr const char kTextID16[] = "textID16";
inline constexpr const char kItemMinWidth[] = "itemMinWidth";
} // namespace standby02

// Lamination01SheetUIManager.
namespace lamination01 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextID9[] = "textID9";
inline constexpr const char kTextID10[] = "textID10";
inline constexpr const char kTextID11[] = "textID11";
inline constexpr const char kTextID12[] = "textID12";
inline constexpr const char kTextID13[] = "textID13";
inline constexpr const char kTextID14[] = "textID14";
inline constexpr const char kTextID15[] = "textID15";
inline constexpr const char kTextID16[] = "textID16";
inline constexpr const char kTextID17[] = "textID17";
inline constexpr const char kTextID18[] = "textID18";
inline constexpr const char kTextID19[] = "textID19";
inline constexpr const char kTextID20[] = "textID20";
inline constexpr const char kTextID21[] = "textID21";
inline constexpr const char kTextID22[] = "textID22";
inline constexpr const char kTextID23[] = "textID23";
inline constexpr const char kTextWidth1[] = "textWidth1";
inline constexpr const char kTextWidth2[] = "textWidth2";
inline constexpr const char kTextWidth3[] = "textWidth3";
inline constexpr const char kTextWidth4[] = "textWidth4";
inline constexpr const char kTextWidth5[] = "textWidth5";
inline constexpr const char kLineEditWidth[] = "lineEditWidth";
inline constexpr const char kLineEditInputMask[] = "lineEditInputMask";
inline constexpr const char kItemMinWidth1[] = "itemMinWidth1";
inline constexpr const char kItemMinWidth2[] = "itemMinWidth2";
inline constexpr const char kItemMinWidth3[] = "itemMinWidth3";
inline constexpr const char kTextMinWidth1[] = "textMinWidth1";
inline constexpr const char kTextMinWidth2[] = "textMinWidth2";
inline constexpr const char kTextMinWidth3[] = "textMinWidth3";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kItemWidth1[] = "itemWidth1";
inline constexpr const char kImageID[] = "imageID";
inline constexpr const char kTextID24[] = "textID24";
inline constexpr const char kTextID25[] = "textID25";
inline constexpr const char kTextID26[] = "textID26";
inline constexpr const char kTextID27[] = "textID27";
inline constexpr const char kTextID28[] = "textID28";
inline constexpr const char kTextID29[] = "textID29";
inline constexpr const char kTextID30[] = "textID30";
inline constexpr const char kTextID31[] = "textID31";
inline constexpr const char kCustomDuvoTypeFilename[] = "customDuvoTypeFilename";
inline constexpr const char kTextID32[] = "textID32";
inline constexpr const char kTextID33[] = "textID33";
inline constexpr const char kTextID34[] = "textID34";
inline constexpr const char kTextID35[] = "textID35";
inline constexpr const char kTextID36[] = "textID36";
inline constexpr const char kTextID37[] = "textID37";
inline constexpr const char kDialogImageID1[] = "dialogImageID1";
inline constexpr const char kDialogImageID2[] = "dialogImageID2";
inline constexpr const char kDialogWidth[] = "dialogWidth";
inline constexpr const char kDialogValidator[] = "dialogValidator";
inline constexpr const char kTextID38[] = "textID38";
inline constexpr const char kItemMinWidth4[] = "itemMinWidth4";
inline constexpr const char kDialogHeight[] = "dialogHeight";
inline constexpr const char kDialogMinTextHeight[] = "dialogMinTextHeight";
inline constexpr const char kTextID39[] = "textID39";
inline constexpr const char kTextID40[] = "textID40";
inline constexpr const char kStandAloneFuncMode[] = "standAloneFuncMode";
} // namespace lamination01

// Lamination02SheetUIManager.
namespace lamination02 {
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextID9[] = "textID9";
inline constexpr const char kTextID10[] = "textID10";
inline constexpr const char kTextID11[] = "textID11";
inline constexpr const char kTextID12[] = "textID12";
inline constexpr const char kTextID13[] = "textID13";
inline constexpr const char kTextID14[] = "textID14";
inline constexpr const char kTextID15[] = "textID15";
inline constexpr const char kTextID16[] = "textID16";
inline constexpr const char kTextID17[] = "textID17";
inline constexpr const char kTextID18[] = "textID18";
inline constexpr const char kTextID19[] = "textID19";
inline constexpr const char kContainerTopSpacing[] = "containerTopSpacing";
inline constexpr const char kContainerBottomSpacing[] = "containerBottomSpacing";
inline constexpr const char kContainerLeftSpacing[] = "containerLeftSpacing";
inline constexpr const char kContainerRightSpacing[] = "containerRightSpacing";
inline constexpr const char kStatusLeftSpacing[] = "statusLeftSpacing";
inline constexpr const char kStatusImageID[] = "statusImageID";
inline constexpr const char kStatusTextID[] = "statusTextID";
inline constexpr const char kImageID1[] = "imageID1";
inline constexpr const char kImageID2[] = "imageID2";
inline constexpr const char kTextWidth1[] = "textWidth1";
inline constexpr const char kTextWidth2[] = "textWidth2";
inline constexpr const char kTextWidth3[] = "textWidth3";
inline constexpr const char kTextMinWidth1[] = "textMinWidth1";
inline constexpr const char kTextMinWidth2[] = "textMinWidth2";
inline constexpr const char kTextMinWidth3[] = "textMinWidth3";
inline constexpr const char kTextMinWidth4[] = "textMinWidth4";
inline constexpr const char kImage1Width[] = "image1Width";
inline constexpr const char kImage1Height[] = "image1Height";
inline constexpr const char kImage2Width[] = "image2Width";
inline constexpr const char kImage2Height[] = "image2Height";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kContainerWidth[] = "containerWidth";
inline constexpr const char kContainerHeight[] = "containerHeight";
inline constexpr const char kIsImage2Scaled[] = "isImage2Scaled";
inline constexpr const char kTextID20[] = "textID20";
inline constexpr const char kStandAloneFuncMode[] = "standAloneFuncMode";
} // namespace lamination02

// LineEdit01SheetUIManager.
namespace lineEdit01 {
inline constexpr const char kItem1HasFixedSize[] = "item1HasFixedSize";
inline constexpr const char kItem1Width[] = "item1Width";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleWidth[] = "titleWidth";
inline constexpr const char kLineEditMinWidth[] = "lineEditMinWidth";
inline constexpr const char kLineEditInputMask[] = "lineEditInputMask";
} // namespace lineEdit01

// DeviceSettings01SheetUIManager.
namespace deviceSettings01 {
inline constexpr const char kInternalLeftSpacing[] = "internalLeftSpacing";
inline constexpr const char kInternalBottomSpacing1[] = "internalBottomSpacing1";
inline constexpr const char kInternalBottomSpacing2[] = "internalBottomSpacing2";
inline constexpr const char kFunctionID[] = "FunctionID";
inline constexpr const char kItemMinWidth[] = "itemMinWidth";
inline constexpr const char kHasTitle[] = "hasTitle";
inline constexpr const char kTitleTextID[] = "titleTextID";
inline constexpr const char kTitleMinWidth[] = "titleMinWidth";
inline constexpr const char kTextID8[] = "textID8";
inline constexpr const char kTextMinWidth1[] = "textMinWidth1";
inline constexpr const char kButtonMinWidth[] = "buttonMinWidth";
inline constexpr const char kTextID1[] = "textID1";
inline constexpr const char kTextID2[] = "textID2";
inline constexpr const char kTextID3[] = "textID3";
inline constexpr const char kTextID4[] = "textID4";
inline constexpr const char kTextID5[] = "textID5";
inline constexpr const char kTextID6[] = "textID6";
inline constexpr const char kTextID7[] = "textID7";
inline constexpr const char kHasOptionChecking[] = "hasOptionChecking";
inline constexpr const char kOptionCheckingInfoKeyIDList[] = "optionCheckingInfoKeyIDList";
} // namespace deviceSettings01

// Host helpers, asked of the host context by these names.
namespace helper {
inline constexpr const char kPrinterItem[] = "PrinterItemHelper";
inline constexpr const char kPrinterUserRight[] = "PrinterUserRightHelper";
inline constexpr const char kSettingsTranslation[] = "SettingsTranslationHelper";
inline constexpr const char kWaitDialog[] = "WaitDialogHelper";
inline constexpr const char kPrinterName[] = "printerName";
} // namespace helper

} // namespace sheetui
