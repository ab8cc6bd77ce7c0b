/*
 * Holds the fixed sentences the server answers with, and one version string at the end, as
 * compile-time constants. Each is an inline constexpr pointer to a string literal, so many source
 * files can include the header without clashing definitions, and the text lasts for the whole run
 * with nothing to free. Status codes stand only in comments here, so the code that picks a text
 * has to set the matching status itself. Numbers and role names inside the sentences are plain
 * words too: they follow no constant and change only by hand.
 */
#pragma once
// What the server says to people. The account screens show these texts as
// they come, so each is one plain sentence.
namespace api::texts {

// Refusals the client acts on (status 422 unless said).
inline constexpr const char* kWrongEmailOrPassword = "The email or password isn't right.";
inline constexpr const char* kEnterEmailCode = "Enter the code we emailed you.";
// One text serves both a wrong code and an expired one, so the answer doesn't tell which of the
// two it was.
inline constexpr const char* kWrongEmailCode =
    "That code isn't right or has expired. Use the newest code we emailed you.";
inline constexpr const char* kEnterTwoStepCode = "Enter the 6-digit code from your authenticator app.";
// Names backup codes as a second way in, which kEnterTwoStepCode doesn't mention.
inline constexpr const char* kWrongTwoStepCode =
    "That code didn't work. Try the newest code from your authenticator app, or a backup code.";
inline constexpr const char* kAlreadyRegistered = "There's already an account with that email. Sign in instead.";
// Differs from kWrongEmailCode in the way on: here the person has to ask for a new code, there the
// newest one already sent will do.
inline constexpr const char* kWrongResetCode = "That code isn't right or has expired. Ask for a new one.";
inline constexpr const char* kNotYourPassword = "That isn't your Wendrosil password.";
// The 15 minutes are fixed words, not the time left, so they must be kept in step with the limit
// that leads to this text.
inline constexpr const char* kTooManyTries = "Too many tries. Wait 15 minutes and try again.";  // status 429
inline constexpr const char* kNotOfferedYet = "This server doesn't offer that yet.";           // status 404

// Bad input.
inline constexpr const char* kEnterValidEmail = "Enter a valid email address.";
inline constexpr const char* kEnterName = "Enter your name.";
inline constexpr const char* kEnterPassword = "Enter a password.";
inline constexpr const char* kKeysNotReadable = "The account keys sent aren't in the form this server keeps.";
// A conflict with what is stored, not a badly formed request, hence 409: the way on is to fetch
// the keys the account has, not to send others.
inline constexpr const char* kKeysExist = "This account has keys already. Fetch them and try again.";  // 409
inline constexpr const char* kTwoStepOnAlready = "Two-step sign-in is on already.";
inline constexpr const char* kTwoStepOffAlready = "Two-step sign-in is off already.";
inline constexpr const char* kStartTwoStepAgain = "Start turning on two-step sign-in again.";
inline constexpr const char* kSayWhichTerms = "Say which version of the terms you agree to.";
inline constexpr const char* kWriteMessage = "Write a message first.";
// Read strictly, "under" shuts out a message of exactly 5,000 characters, so the length check and
// this wording have to agree on the boundary.
inline constexpr const char* kMessageTooLong = "Keep the message under 5,000 characters.";
inline constexpr const char* kUnknownFeature = "That isn't a feature this server knows.";
inline constexpr const char* kNeedsStateAndZip =
    "The address the goods go to needs a two-letter state and a 5-digit ZIP code.";
inline constexpr const char* kLinesNotReadable = "The lines to tax aren't in the form this server reads.";

// Online payments.
inline constexpr const char* kSayWhichCompany = "Say which company this is for.";
inline constexpr const char* kConnectedByAnother =
    "Another Wendrosil account connected Stripe for this company. Ask its owner to disconnect it first.";  // 403
inline constexpr const char* kNotConnected = "Stripe isn't connected for this company.";  // 409
inline constexpr const char* kChooseHowToPay = "Choose card, bank or both for customers to pay by.";
inline constexpr const char* kLinksNotReadable = "The pay links asked for aren't in the form this server reads.";
// The start is required and the end is optional, which is what the brackets tell the reader.
inline constexpr const char* kActivityNotReadable = "Say from when (and before when) to fetch the Stripe activity.";
inline constexpr const char* kClaimsNotReadable = "The items to claim aren't in the form this server reads.";
inline constexpr const char* kAccountRejected = "Stripe turned this account down. Contact Stripe's support.";

// Shared companies.
inline constexpr const char* kNotSharedWithYou = "This company isn't shared with your Wendrosil account.";  // 404
inline constexpr const char* kSharedByAnother = "That company is shared by another account.";            // 403
inline constexpr const char* kNotYourComputer = "That computer number isn't yours.";                     // 403
// The role is spelled as in kChooseRole, so renaming it means changing both texts.
inline constexpr const char* kViewOnlyCantSend =
    "Your role in this company is View only, so your changes can't be sent.";  // 403
inline constexpr const char* kOnlyManagers = "Only the company's owner or an admin can do that.";  // 403
// Answers two different requests, removing the owner and changing the owner's role, so the wording
// has to stay true for both.
inline constexpr const char* kOwnerStays =
    "The company's owner can't be removed, and their role can't be changed.";  // 403
inline constexpr const char* kOwnersKeyIsTheirs = "Only the owner can change the owner's copy of the key.";  // 403
inline constexpr const char* kNoSuchPerson = "That person isn't in this company.";                          // 404
inline constexpr const char* kNoSuchInvitation = "That invitation isn't open any more.";                    // 404
// The list is written out by hand and must match the roles the server accepts. Owner isn't among
// them, in line with kOwnerStays.
inline constexpr const char* kChooseRole = "Choose a role: Admin, Bookkeeper, Accountant or View only.";
inline constexpr const char* kNameTheCompany = "Say the company's name.";
// First of three limits on computers: this one is for the whole company, the next for one person,
// and the third for how fast they are added. The first two are 409 because only freeing numbers
// helps, the third 429 because waiting does. Adjacent literals are joined as they stand, so the
// space before a closing quote keeps two words apart.
inline constexpr const char* kNoComputerNumbersLeft =
    "This company has used all of its computer numbers. Ask its owner to free the numbers of computers that are "
    "gone.";  // 409
inline constexpr const char* kPersonHasManyComputers =
    "You have as many computers in this company as one person may. Ask its owner to free the numbers of computers "
    "you no longer use.";  // 409
inline constexpr const char* kComputersTooFast =
    "You've added many computers to this company in the last hour. Try again in an hour.";  // 429
inline constexpr const char* kNoSuchComputer = "That computer number isn't this company's.";  // 404
// Promises that nothing was kept, which is true only where one bad set makes the server drop the
// whole request.
inline constexpr const char* kSetNotSealed =
    "A change sent isn't a sealed change set, so nothing was kept. Update Wendrosil on that computer and try "
    "again.";
inline constexpr const char* kChangesNotReadable = "The changes sent aren't in the form this server keeps.";
inline constexpr const char* kCompanyKeyNotReadable = "The company key sent isn't in the form this server keeps.";
inline constexpr const char* kHasKeyAlready = "You have this company's key already.";  // 409
// The two things asked for are the seq and device values that sync_bench.cpp puts in its upload's
// query.
inline constexpr const char* kSnapshotNotReadable = "Say which changes the copy holds and which computer sends it.";
inline constexpr const char* kNoSnapshotYet = "This company hasn't been uploaded yet.";  // 404
inline constexpr const char* kInvitationNotValid =
    "That invitation code isn't valid or has expired. Ask for a new invitation.";
inline constexpr const char* kInvitationForAnother =
    "This invitation was sent to another email address. Sign in with that address to accept it.";  // 403

// Requests that aren't the client's.
inline constexpr const char* kSignInAgain = "Sign in again.";  // status 401
inline constexpr const char* kNoSuchRoute = "There's no such route on this server.";
inline constexpr const char* kWrongMethod = "That route doesn't take this method.";
inline constexpr const char* kBodyNotJson = "The request's body isn't a JSON object.";
inline constexpr const char* kTooLarge = "The request is too large.";  // status 413
// Shares status 413 with kTooLarge, so a client can tell the two apart only by the text.
inline constexpr const char* kTakesNoBody = "That route doesn't take a body.";  // status 413
inline constexpr const char* kServerProblem = "The server had a problem. Try again in a minute.";  // status 500
inline constexpr const char* kRequestNotReadable = "The server couldn't read the request.";  // status 400
inline constexpr const char* kHeadersTooLarge = "The request's headers are too large.";     // status 431
inline constexpr const char* kSayTheLength = "The request must say how long its body is.";  // status 411
inline constexpr const char* kUnknownExpectation = "The server can't meet the request's Expect header.";  // 417
inline constexpr const char* kServerBusy = "The server is busy. Try again in a minute.";  // status 503
// Has the same status as kServerBusy; only the words say that signing in is what is crowded.
inline constexpr const char* kManySigningIn =
    "Many people are signing in at the moment. Try again in a minute.";  // status 503

// The version of the terms a user is asked to agree to.
inline constexpr const char* kTermsVersion = "2026-12-08";

}  // namespace api::texts
