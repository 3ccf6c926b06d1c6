/*
 * Turns a report request body into a Report. It parses the body with RapidJSON and requires an
 * object. It then pulls each field of the given kind, in the kind's order, and finally the Token,
 * all through StringMember. The first failing step writes its reason into error and makes
 * ReadReport return nullopt, so error holds one reason. report.values grows in step with
 * kind.fields, keeping values[i] matched to field i.
 */
#include "backend/ReportBody.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace TranzioBackend {

namespace {

// The member's text, or nullopt with the reason when it is missing, no string or too long.
std::optional<std::string> StringMember(const rapidjson::Document& document,
                                        const std::string& name, std::size_t maxBytes,
                                        std::string& error) {
    // The Value only refers to name's bytes with their length, and it lives until FindMember
    // returns.
    const auto member = document.FindMember(
        rapidjson::Value(name.data(), static_cast<rapidjson::SizeType>(name.size())));
    if (member == document.MemberEnd()) {
        error = "member " + name + " is missing";
        return std::nullopt;
    }
    if (!member->value.IsString()) {
        error = "member " + name + " is not a string";
        return std::nullopt;
    }
    const std::size_t length = member->value.GetStringLength();
    // The bound applies to the stored bytes after unescaping: with maxBytes 4096, a 4097-byte
    // value is refused and a 4096-byte value passes.
    if (length > maxBytes) {
        error = "member " + name + " is longer than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    // With its length: a string may hold "\u0000".
    return std::string(member->value.GetString(), length);
}

}  // namespace

std::optional<Report> ReadReport(const std::string& body, const ReportKind& kind,
                                 std::string& error) {
    rapidjson::Document document;
    // Iterative: a deeply nested body must not exhaust the stack of a worker thread.
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(
        body.data(), body.size());
    if (document.HasParseError()) {
        error = std::string("body is not JSON: ") +
                rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                std::to_string(document.GetErrorOffset());
        return std::nullopt;
    }
    if (!document.IsObject()) {
        error = "body is not a JSON object";
        return std::nullopt;
    }
    Report report;
    // For AppStart this reads nine members with CTime first, so values[0] is the CTime text; the
    // first field that fails ends the read.
    for (const ReportField& field : kind.fields) {
        std::optional<std::string> value =
            StringMember(document, field.member, field.maxBytes, error);
        if (!value) {
            return std::nullopt;
        }
        report.values.push_back(std::move(*value));
    }
    // Token is read after the fields, so a body missing both a field and Token reports the field.
    std::optional<std::string> token =
        StringMember(document, "Token", ReportKinds::kMaxFieldBytes, error);
    if (!token) {
        return std::nullopt;
    }
    report.token = std::move(*token);
    return report;
}

}  // namespace TranzioBackend
