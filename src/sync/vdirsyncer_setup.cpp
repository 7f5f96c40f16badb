#include "sync/vdirsyncer_setup.h"

#include <cstdio>
#include <sstream>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/error.h"
#include "sync/merge.h"

namespace caldav_sync {

namespace {

constexpr const char* pair_name = "quillmere";

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            throw platform::t_error("control characters have no place in a URL, a user name or a command");
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

constexpr const char* server_emptied = "\"quillmere_server\" was completely emptied";

// vdirsyncer's lines that say what went wrong, without its advice to rerun with -vdebug.
std::string error_lines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line)) {
        const bool error = line.rfind("error:", 0) == 0 || line.rfind("critical:", 0) == 0;
        if (error && !holds(line, "-vdebug"))
            out += (out.empty() ? "" : " ") + line;
    }
    return out.empty() ? "vdirsyncer failed" : "vdirsyncer: " + out;
}

}  // namespace

std::vector<std::string> split_command(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            if (end == std::string::npos)
                throw platform::t_error("the password command has an unclosed '");
            word += line.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    throw platform::t_error("the password command has an unclosed \"");
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size() && std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos)
                    ++i;
                word += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (in_word)
        words.push_back(word);
    if (words.empty())
        throw platform::t_error("the password command is empty");
    return words;
}

std::string vdirsyncer_config(const std::string& url, const std::string& user,
                              const std::vector<std::string>& password_command)
{
    std::string fetch = "[\"command\"";
    for (const std::string& word : password_command)
        fetch += ", " + json_string(word);
    fetch += "]";
    std::ostringstream out;
    out << "# Made by quillmere-messages sync --setup; the password is fetched by the command.\n"
        << "[general]\nstatus_path = \"status/\"\n\n"
        << "[pair " << pair_name << "]\na = \"quillmere_items\"\nb = \"quillmere_server\"\n"
        << "collections = null\nconflict_resolution = \"b wins\"\n\n"
        << "[storage quillmere_items]\ntype = \"filesystem\"\npath = \"items/\"\nfileext = \".ics\"\n\n"
        << "[storage quillmere_server]\ntype = \"caldav\"\nurl = " << json_string(url)
        << "\nusername = " << json_string(user) << "\npassword.fetch = " << fetch << "\n";
    return out.str();
}

namespace {

// A value as json_string wrote it on a line "name = \"...\"".
std::optional<std::string> json_value(const std::string& config, const std::string& name)
{
    std::istringstream in(config);
    for (std::string line; std::getline(in, line);) {
        const std::string head = name + " = \"";
        if (line.rfind(head, 0) != 0 || line.size() < head.size() + 1 || line.back() != '"')
            continue;
        std::string out;
        for (size_t i = head.size(); i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size())
                ++i;
            out += line[i];
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::optional<t_configured_account> account_of_config(const std::string& config)
{
    const auto url = json_value(config, "url");
    const auto user = json_value(config, "username");
    if (!url || !user)
        return std::nullopt;
    return t_configured_account{*url, *user};
}

std::vector<std::string> vdirsyncer_arguments(const t_sync_paths& paths, const std::string& verb, bool force_delete)
{
    std::vector<std::string> args{"-c", paths.config(), verb};
    if (verb == "sync" && force_delete)
        args.push_back("--force-delete");
    if (verb == "discover" || verb == "sync")
        args.push_back(pair_name);
    return args;
}

t_recovery recovery_for(const std::string& output)
{
    if (holds(output, "Detected change in config file") || holds(output, "before synchronization"))
        return t_recovery::discover;
    if (holds(output, server_emptied))
        return t_recovery::force_delete;
    return t_recovery::none;
}

std::optional<std::string> find_vdirsyncer()
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(vdirsyncer_program));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::string failure_text(const std::string& output)
{
    if (holds(output, "401") || holds(output, "Unauthorized"))
        return text_refused_password;
    if (holds(output, "\"quillmere_items\" was completely emptied"))
        return "the item folder quillmer.sync/items/ was emptied, and not by this machine's deletions: nothing was "
               "deleted on the server (a new setup brings the server's events back)";

    if (holds(output, "Not Found") || holds(output, "404"))
        return "no such calendar on the server";
    if (holds(output, "Cannot connect") || holds(output, "Connection refused") || holds(output, "Name or service not known") ||
        holds(output, "Temporary failure in name resolution") || holds(output, "timed out"))
        return "the server cannot be reached";
    if (holds(output, "Failed to execute command") || holds(output, "returned non-zero exit status"))
        return "the password command failed (" + error_lines(output) + ")";
    return error_lines(output);
}

t_run run_vdirsyncer(const t_sync_paths& paths, const std::string& verb, int time_limit_ms, bool force_delete)
{
    const auto program = find_vdirsyncer();
    if (!program)
        return {false, vdirsyncer_missing, {}};
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(paths.sync_folder()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args;
    for (const std::string& a : vdirsyncer_arguments(paths, verb, force_delete))
        args << QString::fromStdString(a);
    process.start(QString::fromStdString(*program), args);
    if (!process.waitForStarted(10'000))
        return {false, "vdirsyncer could not be started", {}};
    process.closeWriteChannel();  // nothing it might ask waits for an answer
    if (!process.waitForFinished(time_limit_ms)) {
        process.kill();
        process.waitForFinished(5'000);
        return {false, "vdirsyncer took more than " + std::to_string(time_limit_ms / 1000) + " seconds and was stopped", {}};
    }
    const std::string output = process.readAll().toStdString();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {true, {}, {}};
    return {false, failure_text(output), output};
}

t_run sync_with_server(const t_sync_paths& paths, int time_limit_ms)
{
    bool force = emptied_by_own_deletions(paths), discovered = false;
    t_run run = run_vdirsyncer(paths, "sync", time_limit_ms, force);
    for (;;) {
        const t_recovery recovery = run.ok ? t_recovery::none : recovery_for(run.output);
        if (recovery == t_recovery::discover && !discovered) {
            discovered = true;
            run = run_vdirsyncer(paths, "discover", time_limit_ms);
            if (!run.ok)
                return run;
        } else if (recovery == t_recovery::force_delete && !force) {
            force = true;
        } else {
            return run;
        }
        run = run_vdirsyncer(paths, "sync", time_limit_ms, force);
    }
}

}  // namespace caldav_sync
