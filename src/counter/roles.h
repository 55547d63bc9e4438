/*
 * Constants grouped by window: the main window's card, points, redemption and enrolment controls,
 * one status line several windows share, then the controls of the password, first-start and
 * find-member dialogs.
 */
#pragma once

// Role names of the controls: each is the control's objectName in the .ui files, and the name
// by which the counter operations read, write and focus it through Screen.

#include <string_view>

namespace keppora::role {

// Main window
inline constexpr std::string_view kCardEntryLabel = "cardEntryLabel";
// CardOnScreen and LookUpCard read the card here; AddPoints empties it and refills it with
// kCardPrefix after each addition.
inline constexpr std::string_view kCardEntryBox = "cardEntryBox";
inline constexpr std::string_view kLookUpButton = "lookUpButton";
inline constexpr std::string_view kPointsToAddLabel = "pointsToAddLabel";
// AddPoints reads the points to add here and clears the box once they are saved or kept.
inline constexpr std::string_view kPointsToAddBox = "pointsToAddBox";
inline constexpr std::string_view kAddPointsButton = "addPointsButton";
inline constexpr std::string_view kPointsCaption = "pointsCaption";
// LookUpCard and ShowSaved write the same total here and in kCurrentPointsBox.
inline constexpr std::string_view kPointsBanner = "pointsBanner";
inline constexpr std::string_view kClockLabel = "clockLabel";
inline constexpr std::string_view kClockTimer = "clockTimer";
inline constexpr std::string_view kCardInfoGroup = "cardInfoGroup";
inline constexpr std::string_view kCardLabel = "cardLabel";
inline constexpr std::string_view kCardBox = "cardBox";
inline constexpr std::string_view kNameLabel = "nameLabel";
inline constexpr std::string_view kNameBox = "nameBox";
inline constexpr std::string_view kPhoneLabel = "phoneLabel";
inline constexpr std::string_view kPhoneBox = "phoneBox";
inline constexpr std::string_view kHistoryLabel = "historyLabel";
// LookUpCard writes the history or the last-seen note here, and some refused look-ups clear it.
inline constexpr std::string_view kHistoryBox = "historyBox";
inline constexpr std::string_view kRedemptionGroup = "redemptionGroup";
inline constexpr std::string_view kCurrentPointsLabel = "currentPointsLabel";
// StoredTotal compares this box with the counter's shown total, so any edit here refuses the next
// change.
inline constexpr std::string_view kCurrentPointsBox = "currentPointsBox";
inline constexpr std::string_view kRequiredPointsLabel = "requiredPointsLabel";
// RedeemPoints parses the cost here; it must be a whole number of at least zero.
inline constexpr std::string_view kRequiredPointsBox = "requiredPointsBox";
inline constexpr std::string_view kItemLabel = "itemLabel";
// RedeemPoints refuses an empty item.
inline constexpr std::string_view kItemBox = "itemBox";
inline constexpr std::string_view kRedeemButton = "redeemButton";
inline constexpr std::string_view kEnrolGroup = "enrolGroup";
inline constexpr std::string_view kNewCardLabel = "newCardLabel";
// EnrolMember refuses an empty card here, and likewise an empty name box.
inline constexpr std::string_view kNewCardBox = "newCardBox";
inline constexpr std::string_view kNewNameLabel = "newNameLabel";
inline constexpr std::string_view kNewNameBox = "newNameBox";
inline constexpr std::string_view kNewPhoneLabel = "newPhoneLabel";
inline constexpr std::string_view kNewPhoneBox = "newPhoneBox";
inline constexpr std::string_view kOpeningPointsLabel = "openingPointsLabel";
// May be left empty; any text typed here must be a whole number.
inline constexpr std::string_view kOpeningPointsBox = "openingPointsBox";
inline constexpr std::string_view kNewRemarkLabel = "newRemarkLabel";
inline constexpr std::string_view kNewRemarkBox = "newRemarkBox";
inline constexpr std::string_view kEnrolButton = "enrolButton";
inline constexpr std::string_view kNoticeLabel = "noticeLabel";
inline constexpr std::string_view kMakerLink = "makerLink";

// The line that says what the window waits for, in the main window, the sign-in dialogs and 统计
inline constexpr std::string_view kStatusLine = "statusLine";

// Password dialog
inline constexpr std::string_view kPasswordBox = "passwordBox";
inline constexpr std::string_view kSignInButton = "signInButton";

// First-start dialog, which sets the administrator password
inline constexpr std::string_view kDataFolderLabel = "dataFolderLabel";
inline constexpr std::string_view kNewPasswordBox = "newPasswordBox";
inline constexpr std::string_view kRepeatPasswordBox = "repeatPasswordBox";
inline constexpr std::string_view kSetPasswordButton = "setPasswordButton";

// Find-member dialog
inline constexpr std::string_view kMemberSearchBox = "memberSearchBox";
inline constexpr std::string_view kMemberList = "memberList";
inline constexpr std::string_view kMoreMembersLabel = "moreMembersLabel";

}  // namespace keppora::role
