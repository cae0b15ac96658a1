filename in1 'export.txt';

proc format;
  value Page_typef
    0 = "Life Table"
    1 = "Age Conditional"
    2 = "Intermediate Results"
    ;
  value Risk_typef
    0 = "Developing"
    1 = "Dying"
    ;
  value Sexf
    1 = "Male"
    2 = "Female"
    ;
  value Cancer_Sitef
    10 = "Lung, Bronchus"
    20 = "All Sites"
    30 = "Colon"
    ;
  value Age_Intervalf
    0 = "0<=Age<50"
    1 = "50<=Age<85"
    2 = "Age>85"
    ;
run;

data develop dying;
  /*NOTE: the data file was created using Windows format line delimiter.*/
  /*The TERMSTR=CRLF input option for reading the file in UNIX, requires SAS
  version 9.*/
  infile in1 dsd delimiter = '09'X TERMSTR = CRLF;

  /*NOTE: skipping over field names*/
  if _N_ = 1 then input;
  input Page_type
    Risk_type @;
    if Risk_type = 0 then do;
      input Sex
        Cancer_Site
        Age_Interval
        Alive_and_Cancer_Free
        Develop_Cancer_This_Interval
        OCD_This_Interval
        Cum_Prob_Dev_Cancer_From_Birth
        Cum_Prob_Die_Cancer_Free
        Cum_Prob_Dev_or_Die_Cancer_Free
        ;
    output develop;
  end;
  else if Risk_type = 1 then do;
      input Sex
        Cancer_Site
        Age_Interval
        Alive_Beginning_Interval
        Die_From_Cancer_This_Interval
        OCD_This_Interval
        Cum_Prob_Die_Cancer_By_End_Int
        Cum_Prob_OCD_By_End_Int
        Cum_Prob_Die_By_End_Int
        ;
    output dying;
  end;
    /*NOTE: skipping over field names*/
    else input;
  label Page_type = "Page type"
    Risk_type = "Risk type"
    Sex = "Sex"
    Cancer_Site = "Cancer Site"
    Age_Interval = "Age Interval"
    Alive_and_Cancer_Free = "Total Alive and Cancer Free At Beginning Of Interval"
    Develop_Cancer_This_Interval = "Number Who Develop Cancer This Interval"
    OCD_This_Interval = "Number Who Die From Other Causes This Interval"
    Cum_Prob_Dev_Cancer_From_Birth = "Cumulative Prob. Of Developing Cancer From Birth"
    Cum_Prob_Die_Cancer_Free = "Cumulative Prob. Of Dying Cancer Free From Birth"
    Cum_Prob_Dev_or_Die_Cancer_Free = "Cumulative Prob. Of Developing Cancer Or Dying Cancer Free From Birth"
    Alive_Beginning_Interval = "Total Alive At Beginning of Interval"
    Die_From_Cancer_This_Interval = "Number Who Die From Cancer This Interval"
    Prob_Die_Cancer_By_End_Int = "Cumulative Prob. Of Dying From Cancer By End Of Interval"
    Cum_Prob_OCD_By_End_Int = "Cumulative Prob. Of Dying From Other Causes By End Of Interval"
    Cum_Prob_Die_By_End_Int = "Cumulative Prob. Of Dying By End Of Interval"
    ;run;