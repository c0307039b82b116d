/*
 * Builds ready-made requests, setting only what differs from the defaults in HttpRequest; Get
 * leaves the method alone because it already is "GET".
 */
#include "platform/net/HttpRequest.h"

#include "platform/net/HttpForm.h"

namespace Kavro {

HttpRequest HttpRequest::PostForm(std::string url, const HttpForm& form) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = form.Encode();
    request.contentType = std::string(HttpForm::ContentType);
    return request;
}

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

} // namespace Kavro
