// The page of the backend tests' damaged-picture case: the program as it starts in the
// browser, with the bolt drawing's compressed data cut short (its header intact), so that
// the picture fails the check when it is first shown, at activation.

#include "base/Resources.h"
#include "forms/Quorvel_.h"
#include "picture/JPEGImage.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/web/WebBackend.h"

#include <memory>
#include <vector>

int main()
{
    static TApplication* app = new TApplication(u"NejiKikaku");
    try {
        app->SetBackend(CreateWebBackend());
        app->Initialize();
        app->CreateForm(Quorvel_Form1);
        const auto bolt = ResourceOrThrow("bolt.jpg");
        std::vector<std::uint8_t> damaged(bolt.begin(), bolt.begin() + bolt.size() / 2);
        damaged.push_back(0xFF);
        damaged.push_back(0xD9);
        auto picture = std::make_shared<TJPEGImage>();
        picture->LoadFromBytes(damaged);
        Quorvel_Form1->Image1->SetPicture(std::move(picture));
        app->Run();
    } catch (const Exception& e) {
        app->ShowException(e);
    }
    EndWebStart();
    return 0;
}
