-- Event database, SQLite. Date-times are stored as text 'yyyy-MM-dd HH:mm:ss'.
-- Every index ends in the record id (the rowid), so each serves an order on its columns with
-- the id breaking ties, as the viewer pages. The hour index (interface, the stored text's
-- hour, status, date) answers the day strip's count per hour and status from the index alone.
CREATE TABLE IF NOT EXISTS EVENT_LOG_TABLE (
    Event_id INTEGER PRIMARY KEY,
    Interface_name VARCHAR(50),
    Object_name VARCHAR(100),
    Event_date DATETIME,
    Event_status INTEGER,
    Error_type VARCHAR(100),
    Error_code VARCHAR(50),
    Key_information TEXT,
    Error_description TEXT
);
CREATE INDEX IF NOT EXISTS IX_EVENT_LOG_Event_date ON EVENT_LOG_TABLE (Event_date);
CREATE INDEX IF NOT EXISTS IX_EVENT_LOG_Interface_name ON EVENT_LOG_TABLE (Interface_name, Event_date);
CREATE INDEX IF NOT EXISTS IX_EVENT_LOG_Interface_id ON EVENT_LOG_TABLE (Interface_name, Event_id);
CREATE INDEX IF NOT EXISTS IX_EVENT_LOG_Interface_day ON EVENT_LOG_TABLE (Interface_name, date(Event_date));
CREATE INDEX IF NOT EXISTS IX_EVENT_LOG_Interface_hour ON EVENT_LOG_TABLE (Interface_name, substr(Event_date, 1, 13), Event_status, Event_date);
CREATE TABLE IF NOT EXISTS UPLOAD_TABLE (
    Upload_Id INTEGER PRIMARY KEY,
    Interface_name VARCHAR(50),
    Object_Name VARCHAR(100),
    Data_sent DATETIME,
    Data_received DATETIME,
    Status VARCHAR(10),
    Error_status INTEGER,
    Error_Description TEXT,
    Error_Type VARCHAR(100),
    Data TEXT,
    Response TEXT,
    Error_Code VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS IX_UPLOAD_Data_received ON UPLOAD_TABLE (Data_received);
CREATE INDEX IF NOT EXISTS IX_UPLOAD_Data_sent ON UPLOAD_TABLE (Data_sent);
CREATE INDEX IF NOT EXISTS IX_UPLOAD_Interface_name ON UPLOAD_TABLE (Interface_name, Data_received);
CREATE INDEX IF NOT EXISTS IX_UPLOAD_Interface_id ON UPLOAD_TABLE (Interface_name, Upload_Id);
CREATE INDEX IF NOT EXISTS IX_UPLOAD_Interface_day ON UPLOAD_TABLE (Interface_name, date(Data_received));
CREATE INDEX IF NOT EXISTS IX_UPLOAD_Interface_hour ON UPLOAD_TABLE (Interface_name, substr(Data_received, 1, 13), Status, Data_received);
CREATE TABLE IF NOT EXISTS DOWNLOAD_TABLE (
    Download_Id INTEGER PRIMARY KEY,
    Interface_name VARCHAR(50),
    Object_Name VARCHAR(100),
    Data_sent DATETIME,
    Data_received DATETIME,
    Status VARCHAR(10),
    Error_Status INTEGER,
    Error_description TEXT,
    Error_Type VARCHAR(100),
    Data TEXT,
    Response TEXT,
    Error_code VARCHAR(50)
);
CREATE INDEX IF NOT EXISTS IX_DOWNLOAD_Data_sent ON DOWNLOAD_TABLE (Data_sent);
CREATE INDEX IF NOT EXISTS IX_DOWNLOAD_Data_received ON DOWNLOAD_TABLE (Data_received);
CREATE INDEX IF NOT EXISTS IX_DOWNLOAD_Interface_name ON DOWNLOAD_TABLE (Interface_name, Data_sent);
CREATE INDEX IF NOT EXISTS IX_DOWNLOAD_Interface_id ON DOWNLOAD_TABLE (Interface_name, Download_Id);
CREATE INDEX IF NOT EXISTS IX_DOWNLOAD_Interface_day ON DOWNLOAD_TABLE (Interface_name, date(Data_sent));
CREATE INDEX IF NOT EXISTS IX_DOWNLOAD_Interface_hour ON DOWNLOAD_TABLE (Interface_name, substr(Data_sent, 1, 13), Error_Status, Data_sent);
