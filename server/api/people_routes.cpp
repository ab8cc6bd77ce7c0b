// The people of a shared company: the list, roles, removing and leaving,
// invitations, and the copies of the company key sealed to each person's
// account key. The server hands those copies around but can open none: an
// invitation's key is locked with a key derived from a code the server never
// keeps, and every other copy is sealed to an account's public key.
#include "api/people_mail.hpp"
#include "api/service.hpp"
#include "api/sync_fields.hpp"
#include "api/texts.hpp"
#include "security/secrets.hpp"

namespace api {

using json = nlohmann::json;
using namespace sync_fields;

namespace {

constexpr std::int64_t kInvitationLifetimeMs = 7LL * 24 * 3600 * 1000;
// The proof derived from an invitation code: base64 of 32 bytes.
constexpr std::size_t kProofBytes = 32;
// An invitation's locked key: a nonce, the 32-byte key and a tag.
constexpr std::size_t kShortestInvitationKey = 24 + 32 + 16;

// A post-quantum hybrid seal starts with this mark and is at least this long.
constexpr std::size_t kShortestHybridSeal = 1164;
bool hybrid_sealed(const std::string& locked_key) {
  auto bytes = security::from_base64(locked_key);
  return bytes && bytes->size() >= kShortestHybridSeal && (*bytes)[0] == 'W' && (*bytes)[1] == 'D' &&
         (*bytes)[2] == 'R' && (*bytes)[3] == 2;
}

std::string role_label(const std::string& role) {
  if (role == "admin") return "Admin";
  if (role == "bookkeeper") return "Bookkeeper";
  if (role == "accountant") return "Accountant";
  if (role == "view_only") return "View only";
  return "Owner";
}

mail::Message invitation_message(const std::string& to, const std::string& inviter, const std::string& company,
                                 const std::string& role, const std::optional<std::string>& code) {
  const std::string opening = inviter + " invited you to work on " + company + " in Wendrosil, as " +
                              role_label(role) + ". The invitation is good for 7 days.\n\n";
  // The way in as the screens name it: the company menu's and the start
  // screen's "Join with an invitation code…".
  const std::string way_in =
      "In Wendrosil, sign in with this email address and choose Join with an invitation code… (in the company menu, "
      "or on the start screen)";
  if (code)
    return {to, inviter + " invited you to " + company + " in Wendrosil",
            opening + way_in + ", then enter this invitation code:", *code, true};
  return {to, inviter + " invited you to " + company + " in Wendrosil",
          opening + way_in + ", then enter the invitation code " + inviter + " gives you.", "", false};
}

}  // namespace

Reply Service::list_people(CompanyCall& company) {
  const store::Membership& me = company.member;
  json members = json::array();
  for (const store::Member& member : store_.members(me.company.id))
    members.push_back({{"user_id", member.user_id},
                       {"name", member.name},
                       {"email", member.email},
                       {"role", member.role},
                       {"ready", member.locked_key.has_value()}});
  json invitations = json::array();
  for (const store::Invitation& invitation : store_.invitations(me.company.id, clock_()))
    invitations.push_back({{"id", invitation.id},
                           {"name", nullable(invitation.name)},
                           {"email", invitation.email},
                           {"role", invitation.role},
                           {"expires_at", utc_text(invitation.expires_at)}});
  return {200,
          {{"you", {{"user_id", company.call.caller->user.id}, {"role", me.role}}},
           {"members", std::move(members)},
           {"invitations", std::move(invitations)}}};
}

namespace {

// The member named by the path's user id; none when there is none.
std::optional<store::Member> member_named(const std::vector<store::Member>& members, const std::string& id_text) {
  const auto id = count_of(id_text);
  if (!id) return std::nullopt;
  for (const store::Member& member : members)
    if (member.user_id == *id) return member;
  return std::nullopt;
}

}  // namespace

Reply Service::change_role(CompanyCall& company) {
  if (!is_manager(company.member.role)) return message_reply(403, texts::kOnlyManagers);
  const std::string role = trimmed_field(company.call.body, "role");
  if (!role_to_give(role)) return field_error("role", texts::kChooseRole);
  auto target = member_named(store_.members(company.member.company.id), company.rest[1]);
  if (!target) return message_reply(404, texts::kNoSuchPerson);
  if (target->role == store::kOwner) return message_reply(403, texts::kOwnerStays);
  if (!store_.set_role(company.member.company.id, target->user_id, role)) return message_reply(404, texts::kNoSuchPerson);
  return {204, nullptr};
}

Reply Service::remove_person(CompanyCall& company) {
  auto target = member_named(store_.members(company.member.company.id), company.rest[1]);
  if (!target) return message_reply(404, texts::kNoSuchPerson);
  if (target->role == store::kOwner) return message_reply(403, texts::kOwnerStays);
  // Anyone but the owner may leave; only managers remove others.
  if (target->user_id != company.call.caller->user.id && !is_manager(company.member.role))
    return message_reply(403, texts::kOnlyManagers);
  if (!store_.remove_member(company.member.company.id, target->user_id)) return message_reply(404, texts::kNoSuchPerson);
  return {204, nullptr};
}

Reply Service::invite(CompanyCall& company) {
  const store::Membership& me = company.member;
  const json& body = company.call.body;
  if (!is_manager(me.role)) return message_reply(403, texts::kOnlyManagers);
  const std::string email = normalized_email(text_field(body, "email").value_or(""));
  if (!plausible_email(email)) return field_error("email", texts::kEnterValidEmail);
  const std::string role = trimmed_field(body, "role");
  if (!role_to_give(role)) return field_error("role", texts::kChooseRole);
  auto proof = base64_field(body, "proof", kProofBytes, kProofBytes);
  if (!proof) return field_error("proof", texts::kInvitationNotValid);
  const auto code = clean_text(text_field(body, "code").value_or(""), 32);
  std::optional<std::string> locked_key;
  if (body.contains("locked_key") && !body["locked_key"].is_null()) {
    locked_key = base64_field(body, "locked_key", kShortestInvitationKey, kLongestLockedKey);
    if (!locked_key) return field_error("locked_key", texts::kCompanyKeyNotReadable);
  }
  // A code that passes through here would open a key locked with it: with
  // the code to e-mail, the server keeps no such key, and the person joins
  // waiting for an owner or admin to hand the key over.
  if (code) locked_key.reset();
  const std::int64_t now = clock_();
  store::Invitation invitation{0,    me.company.id, email, clean_text(text_field(body, "name").value_or(""), 100),
                               role, locked_key,    company.call.caller->user.id, now + kInvitationLifetimeMs};
  invitation.id = store_.add_invitation(invitation, security::token_digest(*proof), now);
  mailer_.send(invitation_message(email, company.call.caller->user.name, me.company.name, role, code));
  return {200, {{"id", invitation.id}, {"expires_at", utc_text(invitation.expires_at)}}};
}

Reply Service::cancel_invitation(CompanyCall& company) {
  if (!is_manager(company.member.role)) return message_reply(403, texts::kOnlyManagers);
  const auto id = count_of(company.rest[1]);
  if (!id || !store_.remove_invitation(company.member.company.id, *id))
    return message_reply(404, texts::kNoSuchInvitation);
  return {204, nullptr};
}

Reply Service::accept_invitation(Call& call) {
  const store::User& user = call.caller->user;
  // Tries count as sign-in's do: a guessed code is a guessed password.
  auto slot = check_slot(user.email, call.request.address);
  if (!slot) return message_reply(429, texts::kTooManyTries);
  // This server hands out no short codes, so an 8-character one is never
  // valid here.
  auto proof = base64_field(call.body, "proof", kProofBytes, kProofBytes);
  auto invitation = proof ? store_.invitation_by_proof(security::token_digest(*proof), clock_()) : std::nullopt;
  if (!invitation) {
    slot->failed();
    return field_error("code", texts::kInvitationNotValid);
  }
  if (invitation->email != user.email) {
    slot->failed();
    return message_reply(403, texts::kInvitationForAnother);
  }
  auto company = store_.sync_company_by_id(invitation->company_id);
  if (!company || !store_.accept_invitation(*invitation, user.id, clock_())) {
    slot->failed();
    return field_error("code", texts::kInvitationNotValid);
  }
  std::string inviter;
  if (invitation->invited_by)
    if (auto who = store_.user_by_id(*invitation->invited_by)) inviter = who->name;
  auto joined = store_.membership(company->ref, user.id);
  return {200,
          {{"company_ref", company->ref},
           {"name", company->name},
           {"inviter", inviter},
           {"email", invitation->email},
           {"role", joined ? joined->role : invitation->role},
           {"locked_key", nullable(invitation->locked_key)}}};
}

// --- Copies of the company key ------------------------------------------------------------------

Reply Service::put_my_key(CompanyCall& company) {
  auto locked_key = locked_key_field(company.call.body);
  if (!locked_key) return field_error("locked_key", texts::kCompanyKeyNotReadable);
  const auto upgrade = company.call.body.find("upgrade");
  const bool replacing = upgrade != company.call.body.end() && upgrade->is_boolean() && upgrade->get<bool>();
  if (!store_.set_locked_key(company.member.company.id, company.call.caller->user.id, *locked_key, !replacing))
    return message_reply(409, texts::kHasKeyAlready);
  return {204, nullptr};
}

Reply Service::give_key(CompanyCall& company) {
  if (!is_manager(company.member.role)) return message_reply(403, texts::kOnlyManagers);
  auto locked_key = locked_key_field(company.call.body);
  if (!locked_key) return field_error("locked_key", texts::kCompanyKeyNotReadable);
  auto target = member_named(store_.members(company.member.company.id), company.rest[1]);
  if (!target) return message_reply(404, texts::kNoSuchPerson);
  if (target->role == store::kOwner && target->user_id != company.call.caller->user.id)
    return message_reply(403, texts::kOwnersKeyIsTheirs);
  store_.set_locked_key(company.member.company.id, target->user_id, *locked_key, false);
  // They waited for the key (the join screen promised an e-mail); an upgraded
  // copy of a key they had is no news to them.
  if (!target->locked_key)
    mailer_.send(access_ready_message(target->email, company.call.caller->user.name, company.member.company.name));
  return {204, nullptr};
}

Reply Service::keys_needed(CompanyCall& company) {
  if (!is_manager(company.member.role)) return message_reply(403, texts::kOnlyManagers);
  json waiting = json::array();
  json upgrades = json::array();
  for (const store::Member& member : store_.members(company.member.company.id)) {
    // Someone without account keys yet can't be given anything.
    if (!member.public_key || member.user_id == company.call.caller->user.id) continue;
    if (!member.locked_key) {
      json entry = {{"user_id", member.user_id}, {"public_key", *member.public_key}};
      if (member.pq_public_key) entry["pq_public_key"] = *member.pq_public_key;
      waiting.push_back(std::move(entry));
    } else if (member.pq_public_key && !hybrid_sealed(*member.locked_key)) {
      upgrades.push_back(
          {{"user_id", member.user_id}, {"public_key", *member.public_key}, {"pq_public_key", *member.pq_public_key}});
    }
  }
  return {200, {{"members", std::move(waiting)}, {"upgrades", std::move(upgrades)}}};
}

}  // namespace api
