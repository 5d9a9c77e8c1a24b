    //==============================================================================
    // Downloads, pack records and uploads (MediaLibManagerDownloads.cpp, MediaLibManagerUploads.cpp,
    // MediaLibManagerFileIds.cpp).

    /** The media type of a file named by its extension, as uploads send it (see contentTypeForExtension). */
    static juce::String getContentType (const juce::String& extension);

    /** Queues the download of the items as one task; the caller's cancel id (when not empty) reaches it through
        cancelDownloadingFiles. downloadStarted is told at once, on this thread. Any thread. */
    std::shared_ptr<MediaLibPullTask> downloadFilesAsync (juce::Array<VTMediaLibFile*> files, const juce::String& cancelId);

    /** The download pass, on the task's thread: completes the list with contents and components, asks for the
        addresses unless some are given, transfers what is missing, records what arrived and the pack records. */
    void downloadFiles (juce::Array<VTMediaLibFile*> files, MediaLibPullTask* task,
                        const std::unordered_map<juce::int64, juce::String>& urls);

    /** Aborts the download task registered under the id; an unknown id does nothing. */
    void cancelDownloadingFiles (const juce::String& cancelId);

    /** Queues the download of the pack's sounds that are not on disk, registered under the cancel id unless
        that id is taken already; the listener (may be null) is added to each sound. */
    std::shared_ptr<MediaLibPullTask> downloadPackAsync (std::shared_ptr<VTSoundPack> pack, const juce::String& cancelId,
                                                         VTMediaLibFile::Listener* listener);

    /** Appends the viewable inputs and the contents of folder inputs to `downloads`, and the components of
        presets and sound sources at every depth to `components`, asking the service for the details. */
    void loadSoundsRecursively (const juce::Array<VTMediaLibFile*>& inputs, juce::Array<VTMediaLibFile*>& downloads,
                                juce::Array<VTMediaLibFile*>& components, VTServerTask* task);

    /** Appends a folder's contents from the service's "sub" elements (made or refreshed), each item followed by
        its components; sub-folders are walked too. */
    void getSubSounds (juce::Array<juce::var>* sub, VTMediaLibFile* folder, juce::Array<VTMediaLibFile*>& out);

    /** Queues the upload of the items (local ones, and cloud ones whose file is on disk) as one task. */
    void uploadFiles (juce::Array<VTMediaLibFile*> items);

    /** The transfer run of an upload or import task: plans, runs the sub-tasks in the task's pool, retries
        failures, reports them and tidies up. On the task's thread. */
    void addFiles (const juce::Array<VTMediaLibFile*>& items, MediaLibPullTask* task);

    /** Creates the local folders on the service and adds one sub-task per file that needs upload. */
    void processAndUploadFiles (juce::Array<VTMediaLibFile*> items, MediaLibPullTask* task);

    /** Sends the item's components, then the item; true when all of them are in step with the service. */
    bool uploadWithSubComponents (VTServerTask* task, VTMediaLibFile* item);

    /** Registers one file, sends its bytes to the signed address and confirms them (or binds the components of
        a file the service has). Fills `result` with the service's record, or `error` with the line to show. */
    bool uploadMediaFile (VTHttpProgress* progress, VTMediaLibFile* item, juce::var& result, juce::String& error);

    /** An uploaded item becomes the cloud item `newId` (an id below 1 only marks it local again). */
    void updateFileIdAndState (VTMediaLibFile* item, juce::int64 newId, const juce::String& hash);

    /** Creates a folder on the service; its id, or 0. */
    int createFolder (const juce::String& name, juce::int64 parentId, const juce::Array<int>& tagIds);

private:
    bool runPackDownload (std::shared_ptr<VTSoundPack> pack, MediaLibPullTask* task, VTMediaLibFile::Listener* listener);
    bool resolveDownloadAddresses (const juce::Array<VTMediaLibFile*>& resolution, MediaLibPullTask* task,
                                   std::unordered_map<juce::int64, juce::String>& addresses);
    void fileDownloaded (DownloadMediaFileTask* transfer, VTMediaLibFile* item, MediaLibPullTask* task);
    void refuseDownloadTarget (VTMediaLibFile* item, MediaLibPullTask* task);
    void recordPacksAfterDownload (const juce::Array<VTMediaLibFile*>& items);
    bool runUploadJob (juce::Array<VTMediaLibFile*> items, MediaLibPullTask* task);
    void putFile (const juce::String& signedUrl, const juce::File& file, const juce::String& contentType,
                  VTHttpProgress* progress);
    void forgetLocalWireId (VTMediaLibFile* item, juce::int64 oldWireId, juce::int64 oldId);
    // End of downloads, pack records and uploads.
    //==============================================================================
