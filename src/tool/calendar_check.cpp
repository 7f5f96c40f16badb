/*
 * Checks the user's URL against the CalDAV server and settles which calendar to sync with. The
 * password command runs first, then one client sends blocking PROPFIND requests: one for the URL
 * itself, at times one for its principal, and one that lists the calendar home. The first entry of
 * an answer tells calendar from account, and the listing supplies the candidates for the choice
 * and the other calendars. Failures travel as platform::t_error; a failed listing is tolerated
 * once the URL itself has proved to be a calendar.
 */
#include "tool/calendar_check.h"

#include <algorithm>
#include <memory>

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "platform/error.h"
#include "sync/calendar_discovery.h"
#include "sync/child_leash.h"
#include "sync/vdirsyncer_setup.h"

namespace tool {

namespace {

using caldav_sync::t_dav_resource;

// Qt's network classes need an application object; the command has none of its own.
std::unique_ptr<QCoreApplication> application_if_none()
{
    // QCoreApplication keeps references to argc and argv, so they must outlive it; hence the
    // statics.
    static int argc = 1;
    static char name[] = "quillmere-messages";
    static char* argv[] = {name, nullptr};
    // Null means that an application already exists and stays with its owner.
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

// What the password command prints, as vdirsyncer takes it (line ends
// around it stripped), run on the leash the sync's probe uses.
std::string password_of(const std::vector<std::string>& command)
{
    // The command must have at least one word: command[0] is the program and the rest its
    // arguments.
    caldav_sync::t_run_end end = caldav_sync::run_leashed(command[0], {command.begin() + 1, command.end()}, "",
                                                          caldav_sync::password_leash, false);
    if (const auto failure = caldav_sync::password_failure(end, caldav_sync::password_leash)) {
        // Whatever was printed may hold the password, so it is overwritten before the error
        // leaves.
        std::fill(end.output.begin(), end.output.end(), '\0');
        throw platform::t_error(*failure);
    }
    std::string out = std::move(end.output);
    // Inner characters and blanks stay: "\nab c\n\n" gives "ab c". Output of nothing but line ends
    // gives an empty password.
    const size_t first = out.find_first_not_of('\n');
    const size_t last = out.find_last_not_of('\n');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

// Sends one request at a time and waits for its answer. The two flags describe the request under
// way, and the handler set up in the constructor writes them through this, so the object must stay
// where it was built.
class t_dav_client {
public:
    t_dav_client(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password))
    {
        QObject::connect(&manager_, &QNetworkAccessManager::authenticationRequired, &manager_,
                         [this](QNetworkReply* reply, QAuthenticator* auth) {
                             // Asked again: the password given was refused.
                             if (asked_) {
                                 refused_ = true;
                                 // Aborting finishes the reply, which ends the wait in propfind;
                                 // refused_ then tells this abort from a network failure.
                                 reply->abort();
                                 return;
                             }
                             asked_ = true;
                             auth->setUser(QString::fromStdString(user_));
                             auth->setPassword(QString::fromStdString(password_));
                         });
    }

    std::vector<t_dav_resource> propfind(const std::string& url, int depth)
    {
        QNetworkRequest request(QUrl(QString::fromStdString(url)));
        request.setRawHeader("Depth", depth == 0 ? "0" : "1");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/xml; charset=utf-8");
        request.setTransferTimeout(dav_time_limit_ms);
        // Reset for each request: a leftover asked_ would make the first credential prompt of the
        // next request look like a refusal.
        asked_ = refused_ = false;
        std::unique_ptr<QNetworkReply> reply(
            manager_.sendCustomRequest(request, "PROPFIND", QByteArray(caldav_sync::propfind_body)));
        // The reply makes progress in this local loop, so connecting after the send misses
        // nothing. A transfer timeout also finishes the reply, so a silent server cannot hold the
        // loop for good.
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Without an HTTP answer the attribute is unset and toInt gives 0, which is reported below
        // as unreachable.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (refused_ || status == 401 || status == 403)
            throw platform::t_error(caldav_sync::text_refused_password);
        if (status == 404)
            throw platform::t_error(url + ": no such calendar on the server");
        if (status == 0)
            throw platform::t_error("the server cannot be reached (" + reply->errorString().toStdString() + ")");
        if (status != 207)
            throw platform::t_error(url + ": the server answered " + std::to_string(status) +
                                    " where a CalDAV server answers 207");
        auto resources = caldav_sync::parse_multistatus(reply->readAll().toStdString());
        // An empty answer is refused here because self_of takes the first entry without looking.
        if (!resources || resources->empty())
            throw platform::t_error(url + ": the server's answer is no CalDAV answer");
        return *resources;
    }

private:
    std::string user_, password_;
    QNetworkAccessManager manager_;
    bool asked_ = false, refused_ = false;
};

// The answer's entry for the URL asked: the first, as servers give it.
const t_dav_resource& self_of(const std::vector<t_dav_resource>& answer) { return answer.front(); }

// Pairs each calendar of events with its resolved URL. The home is skipped, since a Depth 1 answer
// also describes the collection asked about.
std::vector<std::pair<std::string, t_dav_resource>> calendars_in(const std::string& home,
                                                                 const std::vector<t_dav_resource>& answer)
{
    std::vector<std::pair<std::string, t_dav_resource>> out;
    for (const t_dav_resource& r : answer) {
        const std::string url = caldav_sync::resolved_url(home, r.href);
        if (r.calendar && r.events && !caldav_sync::same_collection(url, home))
            out.emplace_back(url, r);
    }
    return out;
}

// Each entry begins with its own line break, so the text can follow a heading directly. A segment
// "work" with the display name "Office" is shown as work ("Office") and then the URL; a name equal
// to the segment is not repeated.
std::string listing(const std::vector<std::pair<std::string, t_dav_resource>>& calendars)
{
    std::string out;
    for (const auto& [url, r] : calendars) {
        out += "\n  " + caldav_sync::calendar_segment(url);
        if (!r.display_name.empty() && r.display_name != caldav_sync::calendar_segment(url))
            out += " (\"" + r.display_name + "\")";
        out += "  " + url;
    }
    return out;
}

// The account's calendar home, from the URL's own answer or its principal's.
std::optional<std::string> home_of(t_dav_client& client, const std::string& url, const t_dav_resource& self)
{
    if (self.calendar_home)
        return caldav_sync::resolved_url(url, *self.calendar_home);
    if (!self.principal)
        return std::nullopt;
    // A relative address counts from the resource that gave it: the principal from the URL, the
    // home from the principal.
    const std::string principal = caldav_sync::resolved_url(url, *self.principal);
    const t_dav_resource p = self_of(client.propfind(principal, 0));
    if (!p.calendar_home)
        return std::nullopt;
    return caldav_sync::resolved_url(principal, *p.calendar_home);
}

// The folder a calendar URL sits in: its account's calendars where the server names no home.
std::string parent_of(const std::string& url)
{
    // The slash matters: "../" from /cal/ann/work/ gives /cal/ann/, but from /cal/ann/work it
    // would give /cal/.
    return caldav_sync::resolved_url(url.empty() || url.back() == '/' ? url : url + "/", "../");
}

}  // namespace

std::vector<t_listed_calendar> other_calendars(const std::string& home, const std::vector<t_dav_resource>& listing,
                                               const std::string& chosen)
{
    std::vector<t_listed_calendar> out;
    for (const t_dav_resource& r : listing) {
        const std::string url = caldav_sync::resolved_url(home, r.href);
        if (!r.calendar || !r.events || caldav_sync::same_collection(url, home) ||
            caldav_sync::same_collection(url, chosen))
            continue;
        // A server may list one collection twice; the first entry is kept. The scan compares with
        // same_collection, as the tests for the home and the chosen calendar do.
        const bool known = std::any_of(out.begin(), out.end(), [&](const t_listed_calendar& c) {
            return caldav_sync::same_collection(c.url, url);
        });
        if (!known)
            out.push_back({url, r.display_name.empty() ? caldav_sync::calendar_segment(url) : r.display_name, r.colour});
    }
    return out;
}

std::string checked_calendar_url(const t_account& account, const std::optional<std::string>& choice)
{
    // This form also pays for the listing requests, although their result is dropped.
    return checked_calendar(account, choice).url;
}

t_checked_calendar checked_calendar(const t_account& account, const std::optional<std::string>& choice)
{
    // Declared before the client so that it is destroyed after it: the network objects need the
    // application for as long as they live.
    const auto application = application_if_none();
    t_dav_client client(account.user, password_of(account.password_command));
    const t_dav_resource self = self_of(client.propfind(account.url, 0));
    // False when no choice was given. Otherwise the URL's last segment or the display name must
    // equal it exactly, case included.
    const auto matches = [&](const std::string& url, const t_dav_resource& r) {
        return choice && (caldav_sync::calendar_segment(url) == *choice || r.display_name == *choice);
    };
    if (self.calendar) {
        if (choice && !matches(account.url, self))
            throw platform::t_error(account.url + " is itself a calendar, not \"" + *choice +
                                    "\": give --calendar only with an account's URL");
        t_checked_calendar checked{account.url, std::nullopt, {}};
        // The calendar is checked; the listing of the others only adds to it.
        try {
            // Either request may throw. The assignment to others then does not happen, so it stays
            // empty, as distinct from an empty list, which means there are no other calendars.
            const std::string home = home_of(client, account.url, self).value_or(parent_of(account.url));
            checked.others = other_calendars(home, client.propfind(home, 1), account.url);
        } catch (const platform::t_error& e) {
            checked.listing_failure = e.what();
        }
        return checked;
    }
    // An account: its calendar home, found from the URL itself or from its principal.
    const std::string home = home_of(client, account.url, self).value_or(account.url);
    // Where no home is named, the account's own URL is listed, not its parent as for a calendar.
    const std::vector<t_dav_resource> answer = client.propfind(home, 1);
    const auto calendars = calendars_in(home, answer);
    if (calendars.empty())
        throw platform::t_error(account.url + " is no calendar, and the server lists no calendar of events under it");
    // The first match in the server's order wins if two calendars share a display name. Without a
    // choice nothing matches, so even a single calendar has to be named.
    for (const auto& [url, r] : calendars)
        if (matches(url, r))
            return {url, other_calendars(home, answer, url), {}};
    throw platform::t_error(account.url + " is no calendar but an account" +
                            (choice ? ", and none of its calendars is \"" + *choice + "\"" : std::string()) +
                            ". Its calendars:" + listing(calendars) + "\nChoose one with --calendar NAME.");
}

}  // namespace tool
