/* Orders: the order header, its service lines, and the pickers of services
   and employees the order card uses. Service lines keep no money of their
   own; price, VAT and sum are read from the service whenever a line is listed. */

;------------------------------ spOrdersOpen ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdersOpen
RETURNS (
  ID                              INTEGER,
  ORDER_NUM                       VARCHAR(10),
  SYS_CREATE_DATE                 TIMESTAMP,
  ID_STAT_LKP_STATUS_F_STAT_NAME  INTEGER,
  MODE_LKP_MODE_F_NAME            INTEGER,
  PERF_DATE                       TIMESTAMP,
  ACTIV_DATE                      TIMESTAMP,
  CLOSE_DATE                      TIMESTAMP,
  SYS_ID_AUTO                     INTEGER,
  DLG_GOSNUM                      VARCHAR(32),
  MOD_NAME                        VARCHAR(32),
  COL_NAME                        VARCHAR(32),
  VIN                             VARCHAR(50),
  DRIVE                           VARCHAR(50),
  SYS_ID_CUST                     INTEGER,
  SYS_ID_MODEL                    INTEGER,
  DLG_CUST_NAME                   VARCHAR(128),
  -- as wide as CUST.FACT_ADDR, so a long address cannot fail the whole list
  FACT_ADDR                       VARCHAR(1024),
  PHONES                          VARCHAR(100),
  COMMENT                         VARCHAR(1024),
  SYS_GOSNUM_EDIT                 INTEGER)
AS
BEGIN
  /* An order that has been paid or closed keeps its car and customer:
     SYS_GOSNUM_EDIT carries its ID then. */
  FOR SELECT O.ID, O.ORDER_NUM, O.SYS_CREATE_DATE, O.ID_STAT, O.MODE,
             O.PERF_DATE, O.ACTIV_DATE, O.CLOSE_DATE,
             O.ID_AUTO, A.GOSNUM, M.MOD_NAME, C.COL_NAME, A.VIN, A.DRIVE,
             O.ID_CUST, A.ID_MODEL, CU.CUST_NAME, CU.FACT_ADDR, CU.PHONES,
             O.COMMENT,
             CASE
               WHEN O.CLOSE_DATE IS NOT NULL
                 OR EXISTS (SELECT 1 FROM ORDPAY P WHERE P.ID_ORD = O.ID)
               THEN O.ID
             END
      FROM ORDERS O
      LEFT JOIN AUTO A ON A.ID = O.ID_AUTO
      LEFT JOIN MODAUTO M ON M.ID = A.ID_MODEL
      LEFT JOIN COLAUTO C ON C.ID = A.ID_COLOR
      LEFT JOIN CUST CU ON CU.ID = O.ID_CUST
      INTO :ID, :ORDER_NUM, :SYS_CREATE_DATE, :ID_STAT_LKP_STATUS_F_STAT_NAME,
           :MODE_LKP_MODE_F_NAME, :PERF_DATE, :ACTIV_DATE, :CLOSE_DATE,
           :SYS_ID_AUTO, :DLG_GOSNUM, :MOD_NAME, :COL_NAME, :VIN, :DRIVE,
           :SYS_ID_CUST, :SYS_ID_MODEL, :DLG_CUST_NAME, :FACT_ADDR, :PHONES,
           :COMMENT, :SYS_GOSNUM_EDIT
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spOrdersEdit ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdersEdit (
  OLD_ID          INTEGER,
  ORDER_NUM       VARCHAR(10),
  SYS_CREATE_DATE TIMESTAMP,
  ID_STAT         INTEGER,
  MODE            INTEGER,
  PERF_DATE       TIMESTAMP,
  ACTIV_DATE      TIMESTAMP,
  CLOSE_DATE      TIMESTAMP,
  ID_AUTO         INTEGER,
  GOSNUM          VARCHAR(32),
  MOD_NAME        VARCHAR(32),
  COL_NAME        VARCHAR(32),
  VIN             VARCHAR(50),
  DRIVE           VARCHAR(50),
  ID_CUST         INTEGER,
  SYS_ID_MODEL    INTEGER,
  CUST_NAME       VARCHAR(128),
  ADDRESS         VARCHAR(1024),
  PHONES          VARCHAR(100),
  COMMENT         VARCHAR(1024),
  PAYEXIST        INTEGER)
RETURNS (
  ID              INTEGER)
AS
DECLARE VARIABLE NEW_COLOR INTEGER;
DECLARE VARIABLE NEW_MODEL INTEGER;
DECLARE VARIABLE NEW_AUTO  INTEGER;
DECLARE VARIABLE NEW_CUST  INTEGER;
BEGIN
  /* The colour, model and car are found by name and plate (ID_AUTO is not
     trusted: a changed plate means another car). An empty name or plate
     leaves that reference empty instead of inventing a nameless row.
     The car is written here rather than by spAutoEdit, which would also
     overwrite the car's comment. Everything is one statement: a failure
     anywhere undoes it all. */
  IF (COALESCE(TRIM(COL_NAME), '') <> '') THEN
    EXECUTE PROCEDURE spColAutoEdit (NULL, :COL_NAME) RETURNING_VALUES :NEW_COLOR;
  IF (COALESCE(TRIM(MOD_NAME), '') <> '') THEN
    EXECUTE PROCEDURE spMODAutoEdit (NULL, :MOD_NAME) RETURNING_VALUES :NEW_MODEL;

  -- the car's own comment is not the order's business and stays as it was
  IF (COALESCE(TRIM(GOSNUM), '') <> '') THEN
  BEGIN
    SELECT ID FROM AUTO WHERE GOSNUM = :GOSNUM INTO :NEW_AUTO;
    IF (NEW_AUTO IS NULL) THEN
      INSERT INTO AUTO (ID, GOSNUM, ID_MODEL, ID_COLOR, VIN, DRIVE)
      VALUES (NULL, :GOSNUM, :NEW_MODEL, :NEW_COLOR, :VIN, :DRIVE)
      RETURNING ID INTO :NEW_AUTO;
    ELSE
      UPDATE AUTO
         SET ID_MODEL = :NEW_MODEL, ID_COLOR = :NEW_COLOR, VIN = :VIN, DRIVE = :DRIVE
       WHERE ID = :NEW_AUTO;
  END

  -- with a key the customer is renamed, without one a new customer is made
  EXECUTE PROCEDURE spCustEdit2 (:ID_CUST, :CUST_NAME, :ADDRESS, :PHONES) RETURNING_VALUES :NEW_CUST;

  UPDATE OR INSERT INTO ORDERS (ID, ORDER_NUM, SYS_CREATE_DATE, ID_STAT, MODE,
                                PERF_DATE, ACTIV_DATE, CLOSE_DATE, ID_AUTO, ID_CUST, COMMENT)
  VALUES (:OLD_ID, :ORDER_NUM, :SYS_CREATE_DATE, :ID_STAT, :MODE,
          :PERF_DATE, :ACTIV_DATE, :CLOSE_DATE, :NEW_AUTO, :NEW_CUST, :COMMENT)
  MATCHING (ID)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spOrdersEmpty ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdersEmpty
RETURNS (
  ID INTEGER)
AS
BEGIN
  -- the triggers give the order its key, creation time and number
  INSERT INTO ORDERS (ID) VALUES (NULL)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spOrdersDel -----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdersDel (
  ID INTEGER)
AS
BEGIN
  IF (EXISTS (SELECT 1 FROM ORDPAY WHERE ID_ORD = :ID)) THEN
    EXCEPTION ORDER_HAS_PAYMENT;
  DELETE FROM ORDSERV WHERE ID_ORD = :ID;
  DELETE FROM ORDERS WHERE ID = :ID;
END^
SET TERM ; ^

;------------------------------ spGetCountNumOrders ---------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spGetCountNumOrders (
  PREFIX VARCHAR(10))
RETURNS (
  CNT INTEGER)
AS
BEGIN
  SELECT COUNT(*) FROM ORDERS WHERE ORDER_NUM LIKE :PREFIX INTO :CNT;
  SUSPEND;
END^
SET TERM ; ^

COMMIT;

;------------------------------ spOrdServOpen ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdServOpen (
  ID_ORDER INTEGER)
RETURNS (
  ID            INTEGER,
  SYS_ID_SERV   INTEGER,
  SERV_NAME     VARCHAR(128),
  PRICE         FLOAT,
  CNT           INTEGER,
  NDS           FLOAT,
  SUMM          FLOAT,
  DLG_EMPL_NAME VARCHAR(128),
  SYS_ID_EMPL   INTEGER,
  PAYOUT        INTEGER,
  PAYVALUE      FLOAT,
  DURATION      INTEGER,
  COMMENT       VARCHAR(1024))
AS
BEGIN
  FOR SELECT OS.ID, OS.ID_SERV, S.SERV_NAME, S.PRICE, OS.CNT, S.NDS,
             S.SUMM * OS.CNT, E.EMPL_NAME, OS.ID_EMPL,
             S.PAYOUT, S.PAYVALUE, S.DURATION, S.COMMENT
      FROM ORDSERV OS
      -- "+ 0": start from the order's lines; led by the small SERV table the
      -- engine would merge two whole foreign-key indexes on every call
      JOIN SERV S ON S.ID = OS.ID_SERV + 0
      LEFT JOIN EMPLS E ON E.ID = OS.ID_EMPL
      WHERE OS.ID_ORD = :ID_ORDER
      INTO :ID, :SYS_ID_SERV, :SERV_NAME, :PRICE, :CNT, :NDS,
           :SUMM, :DLG_EMPL_NAME, :SYS_ID_EMPL,
           :PAYOUT, :PAYVALUE, :DURATION, :COMMENT
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spOrdServEdit ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdServEdit (
  OLD_ID    INTEGER,
  ID_SERV   INTEGER,
  SERV_NAME VARCHAR(128),
  PRICE     FLOAT,
  CNT       INTEGER,
  NDS       FLOAT,
  SUMM      FLOAT,
  EMPL_NAME VARCHAR(128),
  ID_EMPL   INTEGER,
  PAYOUT    INTEGER,
  PAYVALUE  FLOAT,
  DURATION  INTEGER,
  COMMENT   VARCHAR(1024))
RETURNS (
  ID INTEGER)
AS
BEGIN
  -- the money columns belong to the service; the line keeps only its own
  UPDATE OR INSERT INTO ORDSERV (ID, ID_SERV, ID_EMPL, CNT)
  VALUES (:OLD_ID, :ID_SERV, :ID_EMPL, :CNT)
  MATCHING (ID)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spOrdServEmpty --------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdServEmpty
RETURNS (
  ID INTEGER)
AS
BEGIN
  INSERT INTO ORDSERV (ID) VALUES (NULL)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spOrdServDel ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdServDel (
  ID INTEGER)
AS
BEGIN
  DELETE FROM ORDSERV WHERE ID = :ID;
END^
SET TERM ; ^

;------------------------------ spOrdServAdd ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdServAdd (
  ID_ORD  INTEGER,
  ID_SERV INTEGER)
RETURNS (
  ID INTEGER)
AS
BEGIN
  -- a service is in an order once; adding it again returns its line
  -- the order's few lines are searched; a service's index spans every order
  SELECT FIRST 1 ID FROM ORDSERV
   WHERE ID_ORD = :ID_ORD AND ID_SERV + 0 = :ID_SERV
   ORDER BY ID
    INTO :ID;
  IF (ID IS NULL) THEN
    INSERT INTO ORDSERV (ID, ID_ORD, ID_SERV) VALUES (NULL, :ID_ORD, :ID_SERV)
    RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spServDialog ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spServDialog
RETURNS (
  ID          INTEGER,
  CHECKED_BIT INTEGER,
  SERV_NAME   VARCHAR(128),
  PRICE       FLOAT,
  NDS         FLOAT,
  SUMM        FLOAT)
AS
BEGIN
  -- every service starts unticked in the picker
  FOR SELECT ID, 0, SERV_NAME, PRICE, NDS, SUMM
      FROM SERV
      INTO :ID, :CHECKED_BIT, :SERV_NAME, :PRICE, :NDS, :SUMM
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spGetEmployeeByService ------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spGetEmployeeByService (
  ID_SERV INTEGER)
RETURNS (
  ID        INTEGER,
  EMPL_NAME VARCHAR(128))
AS
BEGIN
  FOR SELECT SE.ID_EMPL, E.EMPL_NAME
      FROM SERVEMPL SE
      LEFT JOIN EMPLS E ON E.ID = SE.ID_EMPL
      WHERE SE.ID_SERV = :ID_SERV
      INTO :ID, :EMPL_NAME
  DO
    SUSPEND;
END^
SET TERM ; ^

COMMIT;
