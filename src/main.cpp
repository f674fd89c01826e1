#include "core/language/uglslData.h"
#include "core/uCommandLine.h"
#include "core/uDataLocation.h"
#include "core/uLanguageFiles.h"
#include "core/uRenderOptions.h"
#include "core/uSettingsFile.h"
#include "gl/uRenderCommand.h"
#include "ui/app/uAboutForm.h"
#include "ui/app/uDraftKeeper.h"
#include "ui/app/uDraftRecovery.h"
#include "ui/app/uDraftStore.h"
#include "ui/app/uFlashForm.h"
#include "ui/app/uHandOverQueue.h"
#include "ui/app/uIcons.h"
#include "ui/app/uLogEditorLink.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uMessageReporter.h"
#include "ui/app/uProjectCommands.h"
#include "ui/app/uSingleInstance.h"
#include "ui/app/uStartPage.h"
#include "ui/app/uWorkspace.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uIncludeViewers.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uPreviewPart.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uTextureForm.h"
#include "ui/settings/uConstantsSettingsForm.h"
#include "ui/settings/uDirectivesSettingsForm.h"
#include "ui/settings/uFunctionsSettingsForm.h"
#include "ui/settings/uKeywordsSettingsForm.h"
#include "ui/settings/uParseStringForm.h"
#include "ui/settings/uStringsSettingsForm.h"
#include "ui/settings/uSyntaxHighlightSettingsForm.h"
#include "ui/settings/uTypesSettingsForm.h"
#include "ui/settings/uVariablesSettingsForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <array>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The program's arguments as one command line, program first, with the file to open (after "-o" or on
// its own) made absolute against this process's working folder: the instance that opens it may run in
// another folder.
QByteArray OwnCommandLine(const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    if (const std::optional<std::size_t> file = FileArgument(args); file && !args[*file].empty())
        args[*file] = QFileInfo(arguments[static_cast<qsizetype>(*file)]).absoluteFilePath().toStdString();
    try {
        return QByteArray::fromStdString(JoinCommandLine(args));
    } catch (const std::exception&) {
        // A file name the command-line syntax cannot carry: hand over the program alone, which only
        // brings the running instance to the front.
        return arguments.isEmpty() ? QByteArray() : arguments.first().toUtf8();
    }
}

// With SHADEFORGE_TRACE_FILE set, each processed command line appends the files the three editors
// hold, so that scripts driving the program from outside can see what it opened.
void TraceEditorFiles(const std::array<const TBasicEditorForm*, 3>& editors)
{
    const QString path = qEnvironmentVariable("SHADEFORGE_TRACE_FILE");
    if (path.isEmpty())
        return;
    QFile trace(path);
    if (!trace.open(QIODevice::Append))
        return;
    QStringList fields;
    const char* names[3] = {"vertex", "fragment", "geometry"};
    for (int i = 0; i < 3; ++i)
        fields << QString("%1=%2").arg(names[i], editors[static_cast<std::size_t>(i)]->FileName);
    trace.write((fields.join('\t') + '\n').toUtf8());
}

// Why a second start ends without its file, in the language the running instance uses: the string
// table is not loaded here, so its one text comes straight from the language file the settings name.
QString HandOverFailedText(const std::filesystem::path& dataBase)
{
    // Only the language counts here, so the screen size behind the default placements does not matter.
    const TSettings settings = ReadSettings(dataBase / "data" / "settings.dat", DefaultSettings(1280, 1024));
    const std::string text = LanguageFileText(
        dataBase / "lang" / std::filesystem::path(settings.LanguageFileName).filename(), 199);
    return text.empty() ? QStringLiteral("The running Shadeforge did not answer in time; nothing was handed "
                                         "over to it.")
                        : DecodeText(text);
}

// The program proper: the splash, the database, the windows, the event loop; the database is written
// back when the loop has ended.
int RunFirstInstance(QApplication& application, TSingleInstance& instance, const QByteArray& commandLine,
                     const std::filesystem::path& dataBase)
{
    SetIconFolder(dataBase / "data" / "icons");
    application.setWindowIcon(ApplicationIcon());
    auto flashForm = std::make_unique<TFlashForm>(dataBase);
    flashForm->show();
    flashForm->Progress(FlashLoadingData);

    // Left behind by a run that was killed while it saved.
    RemoveStaleTempFiles(dataBase / "data");
    RemoveStaleTempFiles(dataBase / "lang");

    TMessageBoxReporter reporter;
    SetGlslDataLocation(dataBase, &reporter);
    try {
        GetGlslData();
    } catch (const std::exception& error) {
        reporter.ShowError(error.what());
    }

    int result = 0;
    {
        flashForm->Progress(FlashInitEditor);
        // Created once, in this order: the others take their placement and docking from the main window.
        TMainForm mainForm(dataBase);
        TConstantsSettingsForm constantsSettingsForm;
        TStringsSettingsForm stringsSettingsForm;
        TDirectivesSettingsForm directivesSettingsForm;
        TKeywordsSettingsForm keywordsSettingsForm;
        TSyntaxHighlightSettingsForm syntaxHighlightSettingsForm;
        TVariablesSettingsForm variablesSettingsForm;
        variablesSettingsForm.StringsForm = &stringsSettingsForm;
        TTypesSettingsForm typesSettingsForm;
        typesSettingsForm.StringsForm = &stringsSettingsForm;
        TFunctionsSettingsForm functionsSettingsForm;
        functionsSettingsForm.StringsForm = &stringsSettingsForm;
        TEditorsForm editorsForm;
        TVertexShaderEditorForm vertexEditor(nullptr);
        TFragmentShaderEditorForm fragmentEditor(nullptr);
        TGeometryShaderEditorForm geometryEditor(nullptr);
        TParseStringForm parseStringForm;
        TLogForm logForm;
        TAboutForm aboutForm(dataBase, &mainForm);
        mainForm.AttachWindows(&editorsForm, {&vertexEditor, &fragmentEditor, &geometryEditor}, &logForm);
        LinkLogToEditors(logForm, {&vertexEditor, &fragmentEditor, &geometryEditor},
                         [&](TShaderStage stage) { mainForm.ShowStageEditor(stage); });
        mainForm.OnAbout = [&] { aboutForm.exec(); };
        mainForm.OnSettingsItem["ConstantsSettingsItem"] = [&] { constantsSettingsForm.exec(); };
        mainForm.OnSettingsItem["LanguageSettingsItem"] = [&] { stringsSettingsForm.exec(); };
        mainForm.OnSettingsItem["VariablesSettingsItem"] = [&] { variablesSettingsForm.exec(); };
        mainForm.OnSettingsItem["TypesSettingsItem"] = [&] { typesSettingsForm.exec(); };
        mainForm.OnSettingsItem["FunctionsSettingsItem"] = [&] { functionsSettingsForm.exec(); };
        functionsSettingsForm.ShowParseWindow = [&] { parseStringForm.exec(); };
        mainForm.OnSettingsItem["CompilerDirectivesSettings"] = [&] { directivesSettingsForm.exec(); };
        mainForm.OnSettingsItem["KeywordsSettingsItem"] = [&] { keywordsSettingsForm.exec(); };
        mainForm.OnSettingsItem["SyntaxHighlighterSettingsItem"] = [&] {
            syntaxHighlightSettingsForm.exec();
        };
        syntaxHighlightSettingsForm.OnEditorBackgroundChanged = [&] { mainForm.ApplyEditorBackground(); };

        flashForm->Progress(FlashInitRenderContext);
        TPostProcessingSettingsForm postProcessingForm;
        TNewObjectForm newObjectForm;
        TTextureForm textureForm;
        TRenderForm renderForm(logForm, {&vertexEditor, &fragmentEditor, &geometryEditor}, textureForm,
                               newObjectForm, postProcessingForm);
        renderForm.ProjectFileName = [&] { return mainForm.ProjectFileName; };
        renderForm.EnableCompileCommands = [&](bool enabled) { mainForm.EnableCompileCommands(enabled); };
        renderForm.ShowLog = [&] { mainForm.ShowLog(); };
        renderForm.SetWindowPlacements(&mainForm.WindowPlacements());
        renderForm.Outputs.SetSettingsFile(
            QString::fromStdString((dataBase / "data" / "outputs.ini").string()));
        renderForm.OnFileWritten = [&](const QString& message, const QString& path) {
            mainForm.ShowFileWritten(message, path);
        };
        // A canvas's buffers get editors of their own, placed as the view mode places the stages'.
        TBufferEditors bufferEditors(editorsForm, &mainForm);
        bufferEditors.SetDocked(mainForm.EditorViewMode != 0);
        // The workspace: the render window's parts in the main window's docks.
        TWorkspace workspace(mainForm, renderForm);
        mainForm.OnEditorViewModeChanged = [&](int mode) {
            bufferEditors.SetDocked(mode != 0);
            if (mode == 3)
                workspace.Enter();
            else
                workspace.Leave();
        };
        bufferEditors.OnActivated = [&](TBasicEditorForm* editor) { mainForm.ActiveEditor = editor; };
        bufferEditors.OnSearchItemClick = [&](QAction* action) { mainForm.EditorMenuItemClicked(action); };
        renderForm.SetBufferEditors(&bufferEditors);
        TIncludeViewers includeViewers(&mainForm);
        includeViewers.ProjectFileName = [&] { return mainForm.ProjectFileName; };
        LinkLogToOtherEditors(logForm, {&vertexEditor, &fragmentEditor, &geometryEditor}, bufferEditors,
                              includeViewers);
        TLivePreview livePreview(renderForm, {&vertexEditor, &fragmentEditor, &geometryEditor},
                                 QString::fromStdString((dataBase / "data" / "live.ini").string()));
        QObject::connect(&bufferEditors, &TBufferEditors::TextEdited, &livePreview,
                         &TLivePreview::BufferEdited);
        QAction* livePreviewItem = mainForm.Item("LivePreviewItem");
        livePreviewItem->setChecked(livePreview.Enabled());
        QObject::connect(livePreviewItem, &QAction::toggled, &livePreview, &TLivePreview::SetEnabled);
        QObject::connect(&livePreview, &TLivePreview::EnabledChanged, livePreviewItem, &QAction::setChecked);
        mainForm.OnOpenProgramFile = [&](const QString& fileName) { renderForm.OpenProgramFile(fileName); };
        TProjectCommands projects(mainForm, {&vertexEditor, &fragmentEditor, &geometryEditor}, renderForm);
        mainForm.OnNewProject = [&] { projects.NewProject(); };
        // A new canvas moves at once: Live on, and Run.
        mainForm.OnNewCanvas = [&] {
            if (!projects.NewCanvas())
                return;
            livePreview.SetEnabled(true);
            livePreview.Run();
        };
        mainForm.OnOpenProject = [&] { projects.OpenProject(); };
        mainForm.OnSaveProject = [&] { return projects.SaveProject(); };
        mainForm.OnSaveProjectAs = [&] { return projects.SaveProjectAs(); };
        mainForm.OnOpenProjectFile = [&](const QString& fileName) { projects.OpenProjectFile(fileName); };
        mainForm.OnLanguageChanged = [&] {
            editorsForm.ApplyLanguage();
            vertexEditor.ApplyLanguage();
            fragmentEditor.ApplyLanguage();
            geometryEditor.ApplyLanguage();
            bufferEditors.ApplyLanguage();
            logForm.ApplyLanguage();
            constantsSettingsForm.ApplyLanguage();
            stringsSettingsForm.ApplyLanguage();
            directivesSettingsForm.ApplyLanguage();
            keywordsSettingsForm.ApplyLanguage();
            syntaxHighlightSettingsForm.ApplyLanguage();
            variablesSettingsForm.ApplyLanguage();
            typesSettingsForm.ApplyLanguage();
            parseStringForm.ApplyLanguage();
            functionsSettingsForm.ApplyLanguage();
            postProcessingForm.ApplyLanguage();
            renderForm.ApplyLanguage();
            workspace.ApplyLanguage();
            newObjectForm.ApplyLanguage();
            textureForm.ApplyLanguage();
        };
        // Drafts of the unsaved work, so a killed run loses at most the last few seconds of it.
        TDraftStore drafts(TDraftStore::DefaultFolder(), TSingleInstance::Folder());
        drafts.Open();
        TDraftKeeper draftKeeper(drafts);
        draftKeeper.Sources = [&] {
            std::vector<TDraftKeeper::TSource> sources = {
                {"vertex", &vertexEditor}, {"fragment", &fragmentEditor}, {"geometry", &geometryEditor}};
            for (int i = 0; i < bufferEditors.Count(); ++i)
                sources.push_back({"buffer-" + std::to_string(i), bufferEditors.Editor(i)});
            return sources;
        };
        draftKeeper.SceneState = [&] { return projects.SceneState(); };
        draftKeeper.ProjectFileName = [&] { return mainForm.ProjectFileName; };
        // At once before a compile, a run and a project switch; the scene a save leaves is the saved one.
        mainForm.OnCompile = [&] {
            draftKeeper.WriteNow();
            renderForm.CompileProgram();
        };
        mainForm.OnRun = [&] {
            draftKeeper.WriteNow();
            livePreview.Run();
        };
        // The scene a switch leaves is the saved one; a switch the user stopped leaves the scene unsaved.
        const auto switchProject = [&draftKeeper, &projects](const std::function<void()>& command) {
            draftKeeper.WriteNow();
            const int changes = projects.WorkspaceChanges();
            command();
            if (projects.WorkspaceChanges() != changes)
                draftKeeper.TakeSceneAsSaved();
            draftKeeper.WriteNow();
        };
        for (const auto command :
             {&TMainForm::OnNewProject, &TMainForm::OnNewCanvas, &TMainForm::OnOpenProject})
            mainForm.*command = [switchProject, run = mainForm.*command] { switchProject(run); };
        mainForm.OnOpenProjectFile = [switchProject, open = mainForm.OnOpenProjectFile](
                                         const QString& fileName) { switchProject([&] { open(fileName); }); };
        for (const auto save : {&TMainForm::OnSaveProject, &TMainForm::OnSaveProjectAs}) {
            const std::function<bool()> command = mainForm.*save;
            mainForm.*save = [&draftKeeper, command] {
                const bool saved = command();
                if (saved)
                    draftKeeper.TakeSceneAsSaved();
                draftKeeper.WriteNow();
                return saved;
            };
        }
        // A saved editor's draft goes at once.
        for (TBasicEditorForm* editor :
             std::initializer_list<TBasicEditorForm*>{&vertexEditor, &fragmentEditor, &geometryEditor}) {
            const auto named = editor->OnFileNamed;
            editor->OnFileNamed = [&draftKeeper, named](const QString& path) {
                if (named)
                    named(path);
                draftKeeper.WriteNow();
            };
        }
        // The start page: every item a moving picture in one click, with Live on.
        auto* startPage = new TStartPage;
        renderForm.PreviewPart->SetStartPage(startPage);
        mainForm.OnLanguageChanged = [startPage, languageChanged = mainForm.OnLanguageChanged] {
            languageChanged();
            startPage->ApplyLanguage();
        };
        const auto runLive = [&] {
            livePreview.SetEnabled(true);
            livePreview.Run();
        };
        startPage->OnNewCanvas = [&] { mainForm.OnNewCanvas(); };
        startPage->OnNewShadertoy = [&, switchProject, runLive] {
            bool made = false;
            switchProject([&] { made = projects.NewShadertoy(); });
            if (made)
                runLive();
        };
        startPage->OnNewScene = [&, switchProject, runLive] {
            bool made = false;
            switchProject([&] { made = projects.NewScene(); });
            if (made)
                runLive();
        };
        startPage->OnOpenModel = [&, switchProject, runLive] {
            const QString file = newObjectForm.ChooseModelFile();
            if (file.isEmpty())
                return;
            bool made = false;
            switchProject([&] { made = projects.NewScene(file); });
            if (made)
                runLive();
        };
        const auto openAndRun = [&, runLive](const QString& file) {
            if (file.isEmpty())
                return;
            const int changes = projects.WorkspaceChanges();
            mainForm.OpenByName(file);
            // Something was opened when a project replaced the workspace or an editor holds the file.
            bool opened = projects.WorkspaceChanges() != changes;
            for (const TBasicEditorForm* editor : std::initializer_list<const TBasicEditorForm*>{
                     &vertexEditor, &fragmentEditor, &geometryEditor})
                opened = opened || QFileInfo(editor->FileName) == QFileInfo(file);
            if (opened || QFileInfo(file).suffix().compare("glsl", Qt::CaseInsensitive) == 0)
                runLive();
        };
        startPage->OnOpen = [startPage, openAndRun] { openAndRun(startPage->ChooseFileToOpen()); };
        startPage->OnOpenRecent = openAndRun;
        startPage->RecentProjects = [&] { return mainForm.Recent().Projects(); };
        startPage->RecentFiles = [&] { return mainForm.Recent().Files(); };
        // A new project leaves untouched editors and an empty scene: the start page offers what to do.
        mainForm.OnNewProject = [&, newProject = mainForm.OnNewProject] {
            const int changes = projects.WorkspaceChanges();
            newProject();
            if (projects.WorkspaceChanges() != changes)
                renderForm.PreviewPart->ShowStartPage(true);
        };
        if (mainForm.EditorViewMode == 3)
            workspace.Enter();

        mainForm.OnClosed = [&workspace] {
            workspace.KeepLayout();
            QCoreApplication::quit();
        };
        mainForm.OnSceneUndo = [&] { return renderForm.UndoSceneStep(); };
        mainForm.OnSceneRedo = [&] { return renderForm.RedoSceneStep(); };
        mainForm.OnFrameSelected = [&] { renderForm.FrameSelected(); };
        mainForm.UpdateCommandStates();
        // Without a render context the user may still decide to go on; the compile commands stay off.
        const bool goOn = renderForm.Initialize();
        mainForm.ApplyEditorBackground();

        auto trace = [&] { TraceEditorFiles({&vertexEditor, &fragmentEditor, &geometryEditor}); };
        THandOverQueue handOvers(mainForm, trace);
        QObject::connect(&instance, &TSingleInstance::Received, &handOvers,
                         [&handOvers](const QByteArray& text) { handOvers.Add(text); });

        // The splash stays on top: it goes first, so no message about the file hides behind it.
        flashForm.reset();
        mainForm.ProcessCommandLine(QString::fromUtf8(commandLine));
        // Nothing was asked for: the start page is the first thing to see.
        if (mainForm.ProjectFileName.isEmpty() && vertexEditor.FileName.isEmpty() &&
            fragmentEditor.FileName.isEmpty() && geometryEditor.FileName.isEmpty())
            renderForm.PreviewPart->ShowStartPage(true);

        if (mainForm.EditorViewMode == 0) {
            // The vertex editor ends in front.
            for (QWidget* editor :
                 {static_cast<QWidget*>(&geometryEditor), static_cast<QWidget*>(&fragmentEditor),
                  static_cast<QWidget*>(&vertexEditor)})
                if (!editor->isVisible())
                    editor->show();
            if (!logForm.isVisible())
                logForm.show();
        } else if (mainForm.EditorViewMode == 1) {
            editorsForm.show();
        }
        mainForm.show();
        if (!mainForm.ActiveEditor)
            mainForm.ShowStageEditor(ssVertex);
        // Where the editors are pages of the main window, the one in front takes the keys at once.
        if (mainForm.EditorViewMode >= 2 && mainForm.ActiveEditor)
            mainForm.ActiveEditor->SynEdit->setFocus();
        // The work a killed run left is offered back before anything else happens; the scene it changed
        // is compared with its project's.
        draftKeeper.TakeSceneAsSaved();
        TDraftTargets draftTargets;
        draftTargets.Stages = {&vertexEditor, &fragmentEditor, &geometryEditor};
        draftTargets.Buffer = [&](int number) {
            return number < bufferEditors.Count() ? bufferEditors.Editor(number) : nullptr;
        };
        draftTargets.OpenProject = [&](const QString& fileName) { return projects.ReadProject(fileName); };
        draftTargets.SceneBaseline = [&] { draftKeeper.TakeSceneAsSaved(); };
        draftTargets.ApplyScene = [&](const std::string& state, const QString& project) {
            return projects.ApplySceneState(state, project);
        };
        if (goOn && drafts.IsOpen())
            OfferDrafts(drafts, draftTargets, &mainForm);
        draftKeeper.WriteNow();
        draftKeeper.Start();
        // Traced once the loop runs, that is when the windows shown above are on the screen.
        QTimer::singleShot(0, &mainForm, trace);
        // "No" to going on without OpenGL: the start-up ran to its end, the loop ends at once.
        result = goOn ? application.exec() : 0;
        // A clean end: nothing is left to take up.
        draftKeeper.Stop();
        drafts.Close();
        // Leaving this block destroys the windows (the editors stop their overview workers) before the
        // database is written and freed; the main window writes the settings as it goes.
    }
    try {
        FreeGlslData();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QString::fromUtf8(error.what()));
    }
    return result;
}

// `shadeforge render ...`: no window, no display needed; the status is the process's.
int RunRenderCommandLine(int argc, char* argv[], const std::vector<std::string>& words)
{
    TRenderOptions options;
    try {
        options = ParseRenderOptions(words);
    } catch (const ERenderOptions& error) {
        std::cerr << "shadeforge render: " << error.what() << "\nTry 'shadeforge --help'.\n";
        return rsBadArguments;
    }
    // Image format plugins (textures in JPEG) are found through the application's library paths.
    QCoreApplication application(argc, argv);
    return RunRenderCommand(options, std::cerr, isatty(STDERR_FILENO) != 0);
}

} // namespace

int main(int argc, char* argv[])
{
    // The modes that need no window run before any application object exists, so they work without a
    // display.
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << RenderUsage();
        return 0;
    }
    if (!words.empty() && words[0] == "--version") {
        std::cout << "shadeforge " << SHADEFORGE_VERSION << '\n';
        return 0;
    }
    if (!words.empty() && words[0] == "render")
        return RunRenderCommandLine(argc, argv, std::vector<std::string>(words.begin() + 1, words.end()));

    QApplication application(argc, argv);
    application.setApplicationName("shadeforge");
    application.setApplicationDisplayName("Shadeforge");
    const QByteArray commandLine = OwnCommandLine(application.arguments());

    const auto dataBase = [] {
        return ResolveDataBase(QCoreApplication::applicationDirPath().toStdString(), DefaultXdgDataHome());
    };

    // A second start hands its command line to the first and ends without a window.
    TSingleInstance instance;
    if (!instance.Listen()) {
        if (TSingleInstance::HandOver(QString::fromLatin1(TSingleInstance::DefaultInstanceId), commandLine,
                                      TSingleInstance::HandOverTimeoutMs))
            return 0;
        std::fputs(HandOverFailedText(dataBase()).toLocal8Bit().append('\n').constData(), stderr);
        return 1;
    }
    return RunFirstInstance(application, instance, commandLine, dataBase());
}
