/* Seventh procedure script: new rows noted while a card fills them in, and
   their removal at a later start when the workstation that began them has
   ended without "Принять" or "Отмена". */

;------------------------------ spNewRowBegin ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spNewRowBegin (
  SET_NAME VARCHAR(31),
  ROW_ID   INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO NEW_ROWS (SET_NAME, ROW_ID, ATT_ID, ATT_USER, MADE_AT)
  VALUES (:SET_NAME, :ROW_ID, CURRENT_CONNECTION, CURRENT_USER, CURRENT_TIMESTAMP)
  MATCHING (SET_NAME, ROW_ID);
END^
SET TERM ; ^

;------------------------------ spNewRowEnd -----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spNewRowEnd (
  SET_NAME VARCHAR(31),
  ROW_ID   INTEGER)
AS
BEGIN
  DELETE FROM NEW_ROWS WHERE SET_NAME = :SET_NAME AND ROW_ID = :ROW_ID;
END^
SET TERM ; ^

;------------------------------ spNewRowsLeftBehind ---------------------
/* Only rows begun under this user are judged: the monitoring tables show an
   ordinary user nothing of the other users' workstations, which would all
   look ended. A row goes through its set's own Del procedure; an order with
   payments, or one that has since got a car or customer, stays. Every row
   judged is returned, KEPT = 1 for those that stay. */
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spNewRowsLeftBehind
RETURNS (
  SET_NAME     VARCHAR(31),
  ROW_ID       INTEGER,
  ROW_NUM      VARCHAR(32),
  HAS_PAYMENTS INTEGER,
  KEPT         INTEGER)
AS
DECLARE VARIABLE EMPTY_ROW INTEGER;
BEGIN
  FOR SELECT R.SET_NAME, R.ROW_ID
        FROM NEW_ROWS R
       WHERE R.ATT_ID <> CURRENT_CONNECTION
         AND (R.ATT_USER = CURRENT_USER OR CURRENT_USER = 'SYSDBA')
         AND NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A
                          WHERE A.MON$ATTACHMENT_ID = R.ATT_ID)
        INTO :SET_NAME, :ROW_ID
  DO
  BEGIN
    ROW_NUM = NULL;
    HAS_PAYMENTS = 0;
    EMPTY_ROW = 1;
    IF (UPPER(SET_NAME) = 'SPORDERS') THEN
    BEGIN
      SELECT ORDER_NUM, IIF(ID_CUST IS NULL AND ID_AUTO IS NULL, 1, 0)
        FROM ORDERS WHERE ID = :ROW_ID
        INTO :ROW_NUM, :EMPTY_ROW;
      IF (EXISTS (SELECT 1 FROM ORDPAY WHERE ID_ORD = :ROW_ID)) THEN
        HAS_PAYMENTS = 1;
    END
    KEPT = IIF(HAS_PAYMENTS = 1 OR EMPTY_ROW = 0, 1, 0);
    IF (KEPT = 0) THEN
    BEGIN
      IF (SET_NAME SIMILAR TO '[A-Za-z][A-Za-z0-9_]*'
          AND EXISTS (SELECT 1 FROM RDB$PROCEDURES
                       WHERE RDB$PROCEDURE_NAME = UPPER(:SET_NAME) || 'DEL')) THEN
        EXECUTE STATEMENT ('EXECUTE PROCEDURE ' || SET_NAME || 'Del(?)') (ROW_ID);
      ELSE
        KEPT = 1;
      -- a row its Del refuses (still referenced) stays, and so does all else
      WHEN ANY DO
        KEPT = 1;
    END
    DELETE FROM NEW_ROWS WHERE SET_NAME = :SET_NAME AND ROW_ID = :ROW_ID;
    SUSPEND;
  END
END^
SET TERM ; ^

COMMIT;
