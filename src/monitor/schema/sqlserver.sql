-- Event database, Microsoft SQL Server. Each statement can be run alone; existing tables and
-- indexes are kept. The indexes end in the record id: the viewer pages on the order's columns
-- with the id breaking ties.
IF OBJECT_ID(N'dbo.EVENT_LOG_TABLE', N'U') IS NULL
CREATE TABLE EVENT_LOG_TABLE (
    Event_id INT IDENTITY(1,1) PRIMARY KEY,
    Interface_name NVARCHAR(50),
    Object_name NVARCHAR(100),
    Event_date DATETIME2,
    Event_status INT,
    Error_type NVARCHAR(100),
    Error_code NVARCHAR(50),
    Key_information NVARCHAR(MAX),
    Error_description NVARCHAR(MAX)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_EVENT_LOG_Event_date' AND object_id = OBJECT_ID(N'dbo.EVENT_LOG_TABLE'))
    CREATE INDEX IX_EVENT_LOG_Event_date ON EVENT_LOG_TABLE (Event_date, Event_id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_EVENT_LOG_Interface_name' AND object_id = OBJECT_ID(N'dbo.EVENT_LOG_TABLE'))
    CREATE INDEX IX_EVENT_LOG_Interface_name ON EVENT_LOG_TABLE (Interface_name, Event_date, Event_id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_EVENT_LOG_Interface_id' AND object_id = OBJECT_ID(N'dbo.EVENT_LOG_TABLE'))
    CREATE INDEX IX_EVENT_LOG_Interface_id ON EVENT_LOG_TABLE (Interface_name, Event_id);
IF OBJECT_ID(N'dbo.UPLOAD_TABLE', N'U') IS NULL
CREATE TABLE UPLOAD_TABLE (
    Upload_Id INT IDENTITY(1,1) PRIMARY KEY,
    Interface_name NVARCHAR(50),
    Object_Name NVARCHAR(100),
    Data_sent DATETIME2,
    Data_received DATETIME2,
    Status NVARCHAR(10),
    Error_status INT,
    Error_Description NVARCHAR(MAX),
    Error_Type NVARCHAR(100),
    Data NVARCHAR(MAX),
    Response NVARCHAR(MAX),
    Error_Code NVARCHAR(50)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_UPLOAD_Data_received' AND object_id = OBJECT_ID(N'dbo.UPLOAD_TABLE'))
    CREATE INDEX IX_UPLOAD_Data_received ON UPLOAD_TABLE (Data_received, Upload_Id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_UPLOAD_Data_sent' AND object_id = OBJECT_ID(N'dbo.UPLOAD_TABLE'))
    CREATE INDEX IX_UPLOAD_Data_sent ON UPLOAD_TABLE (Data_sent);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_UPLOAD_Interface_name' AND object_id = OBJECT_ID(N'dbo.UPLOAD_TABLE'))
    CREATE INDEX IX_UPLOAD_Interface_name ON UPLOAD_TABLE (Interface_name, Data_received, Upload_Id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_UPLOAD_Interface_id' AND object_id = OBJECT_ID(N'dbo.UPLOAD_TABLE'))
    CREATE INDEX IX_UPLOAD_Interface_id ON UPLOAD_TABLE (Interface_name, Upload_Id);
IF OBJECT_ID(N'dbo.DOWNLOAD_TABLE', N'U') IS NULL
CREATE TABLE DOWNLOAD_TABLE (
    Download_Id INT IDENTITY(1,1) PRIMARY KEY,
    Interface_name NVARCHAR(50),
    Object_Name NVARCHAR(100),
    Data_sent DATETIME2,
    Data_received DATETIME2,
    Status NVARCHAR(10),
    Error_Status INT,
    Error_description NVARCHAR(MAX),
    Error_Type NVARCHAR(100),
    Data NVARCHAR(MAX),
    Response NVARCHAR(MAX),
    Error_code NVARCHAR(50)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_DOWNLOAD_Data_sent' AND object_id = OBJECT_ID(N'dbo.DOWNLOAD_TABLE'))
    CREATE INDEX IX_DOWNLOAD_Data_sent ON DOWNLOAD_TABLE (Data_sent, Download_Id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_DOWNLOAD_Data_received' AND object_id = OBJECT_ID(N'dbo.DOWNLOAD_TABLE'))
    CREATE INDEX IX_DOWNLOAD_Data_received ON DOWNLOAD_TABLE (Data_received);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_DOWNLOAD_Interface_name' AND object_id = OBJECT_ID(N'dbo.DOWNLOAD_TABLE'))
    CREATE INDEX IX_DOWNLOAD_Interface_name ON DOWNLOAD_TABLE (Interface_name, Data_sent, Download_Id);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_DOWNLOAD_Interface_id' AND object_id = OBJECT_ID(N'dbo.DOWNLOAD_TABLE'))
    CREATE INDEX IX_DOWNLOAD_Interface_id ON DOWNLOAD_TABLE (Interface_name, Download_Id);
